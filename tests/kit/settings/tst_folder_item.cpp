#include "kit/button/button.h"
#include "kit/settings/folder_list_setting_card.h"
#include "kit/translator.h"
#include "tests/kit/support/kit_test.h"
#include "tests/support/test_main.h"

#include <QLabel>
#include <QSignalSpy>
#include <QTest>

using namespace LumoraQt;

class TstFolderItem : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void init() { LumoraQt::test::resetKit(); }

    void rowLayoutAndRemoveButton()
    {
        FolderItem item(QStringLiteral("/data/logs"));
        QCOMPARE(item.height(), 53);
        QCOMPARE(item.path(), QStringLiteral("/data/logs"));
        QCOMPARE(item.pathLabel()->text(), QStringLiteral("/data/logs"));
        QCOMPARE(item.pathLabel()->objectName(), QStringLiteral("titleLabel"));
        QVERIFY(item.pathLabel()->textInteractionFlags().testFlag(Qt::TextSelectableByMouse));
        QCOMPARE(item.removeButton()->size(), QSize(39, 29));
        QCOMPARE(item.removeButton()->iconSize(), QSize(12, 12));
        QCOMPARE(item.removeButton()->toolTip(), QStringLiteral("Remove"));
        QCOMPARE(item.removeButton()->property("lqw").toString(), QStringLiteral("FolderRemoveButton"));
        QCOMPARE(item.property("lqw").toString(), QStringLiteral("FolderItem"));
        // The sheet's own size rule gives the same outer size as the fixed one.
        item.resize(500, 53);
        item.show();
        QVERIFY(QTest::qWaitForWindowExposed(&item));
        QCOMPARE(item.removeButton()->size(), QSize(39, 29));
    }

    void pathChangesAndRemovalRequests()
    {
        FolderItem item(QStringLiteral("/a"));
        QSignalSpy paths(&item, &FolderItem::pathChanged);
        QSignalSpy removals(&item, &FolderItem::removeRequested);
        item.setPath(QStringLiteral("/a"));
        QCOMPARE(paths.count(), 0);
        item.setPath(QStringLiteral("/b"));
        QCOMPARE(paths.count(), 1);
        item.removeButton()->click();
        QCOMPARE(removals.count(), 1);
        QCOMPARE(removals.at(0).at(0).toString(), QStringLiteral("/b"));
    }

    void pathsWithMarkupShowAsTheirCharacters()
    {
        const QString path = QStringLiteral("/tmp/<b>bold</b><img src=\"x.png\">");
        FolderItem item(path);
        QCOMPARE(item.pathLabel()->textFormat(), Qt::PlainText);
        QCOMPARE(item.pathLabel()->text(), path);
    }

    void removeToolTipIsTranslated()
    {
        LumoraTranslator translator;
        QVERIFY(translator.load(QLocale(QLocale::Chinese, QLocale::China)));
        QCoreApplication::installTranslator(&translator);
        FolderItem item(QStringLiteral("/a"));
        QCOMPARE(item.removeButton()->toolTip(), QStringLiteral("移除"));
        QCoreApplication::removeTranslator(&translator);
    }
};

TMSL_TEST_MAIN(TstFolderItem)
#include "tst_folder_item.moc"
