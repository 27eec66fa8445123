// Shared helpers of the CAN signal dialog tests: a DBC file in a temporary folder, cards that use
// it, and the dialog's parts by name.
#pragma once

#include "designer/can/can_signal_editor.h"
#include "designer/can/can_signal_editor_p.h"

#include "kit/button/button.h"
#include "kit/combo/combo_box.h"
#include "kit/edit/line_edit.h"
#include "kit/edit/text_edit.h"
#include "kit/label/label.h"
#include "kit/theme.h"
#include "kit/view/item_views.h"
#include "tests/designer/support/modal_dialog_driver.h"
#include "tests/support/test_main.h"
#include "widgets/bit_map_view.h"

#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QTemporaryDir>
#include <QTest>

#include <memory>

namespace tmsl::test {

// 201: eight classic bytes of one-bit flags and a mode with a value table; EngineData: Speed and
// EngineRPM; Wide: a CAN FD message; Transfer: a 100-byte J1939 message.
inline const QByteArray dialogDbc =
    "VERSION \"\"\n\n"
    "BO_ 513 Status: 8 ECU\n"
    " SG_ Ready : 0|1@1+ (1,0) [0|1] \"\" ECU\n"
    " SG_ Fault : 1|1@1+ (1,0) [0|1] \"\" ECU\n"
    " SG_ Lamp : 13|1@1+ (1,0) [0|1] \"\" ECU\n"
    " SG_ Mode : 16|8@1+ (1,0) [0|3] \"step\" ECU\n\n"
    "BO_ 768 EngineData: 8 ECU\n"
    " SG_ Speed : 0|16@1+ (0.5,0) [0|250] \"km/h\" ECU\n"
    " SG_ EngineRPM : 16|16@1- (1,-5) [0|8000] \"rpm\" ECU\n\n"
    "BO_ 1024 Wide: 64 ECU\n"
    " SG_ Big : 0|8@1+ (1,0) [0|255] \"\" ECU\n"
    " SG_ Ratio : 8|32@1+ (1,0) [0|0] \"\" ECU\n\n"
    "BO_ 2566869221 Transfer: 100 ECU\n"
    " SG_ Load : 0|8@1+ (1,0) [0|255] \"\" ECU\n\n"
    "SIG_VALTYPE_ 1024 Ratio : 1;\n"
    "VAL_ 513 Mode 0 \"Off\" 1 \"Run\" ;\n";

// A DBC file written into its own temporary folder, and cards and projects that use it.
struct CanDialogFiles {
    QTemporaryDir dir;
    QString dbc;

    CanDialogFiles()
    {
        dbc = dir.filePath(QStringLiteral("signals.dbc"));
        QFile file(dbc);
        if (file.open(QIODevice::WriteOnly))
            file.write(dialogDbc);
    }

    QJsonObject card(const QString &inlineText, bool withDbc = true) const
    {
        QJsonObject properties{{QStringLiteral("canSignals"), inlineText}};
        if (withDbc)
            properties.insert(QStringLiteral("dbcFile"), dbc);
        return properties;
    }

    CanSignalSource source(const QString &cardId, const QString &inlineText, bool withDbc = true,
                           const QString &channel = QString()) const
    {
        return CanSignalSource{cardId, channel, card(inlineText, withDbc), channel};
    }
};

inline LumoraQt::ComboBox *dialogBox(QWidget *dialog, const char *name)
{
    return dialog->findChild<LumoraQt::ComboBox *>(QString::fromLatin1(name));
}

inline LumoraQt::ComboBox *messageBox(QWidget *dialog)
{
    return dialogBox(dialog, "canSignalId");
}

inline LumoraQt::TableWidget *signalTable(QWidget *dialog)
{
    return dialog->findChild<LumoraQt::TableWidget *>(QStringLiteral("canSignalRows"));
}

inline QLineEdit *dialogEdit(QWidget *dialog, const char *name)
{
    return dialog->findChild<QLineEdit *>(QString::fromLatin1(name));
}

// The labels of the message box in order.
inline QStringList messageItems(QWidget *dialog)
{
    QStringList items;
    LumoraQt::ComboBox *box = messageBox(dialog);
    for (int i = 0; i < box->count(); ++i)
        items << box->itemText(i);
    return items;
}

inline QStringList columnTexts(QWidget *dialog, int column)
{
    QStringList texts;
    LumoraQt::TableWidget *table = signalTable(dialog);
    for (int row = 0; row < table->rowCount(); ++row)
        texts << (table->item(row, column) ? table->item(row, column)->text() : QStringLiteral("<none>"));
    return texts;
}

inline QString currentSignal(QWidget *dialog)
{
    LumoraQt::TableWidget *table = signalTable(dialog);
    const int row = table->currentRow();
    return row >= 0 && table->item(row, 0) ? table->item(row, 0)->text() : QString();
}

inline void makeCurrent(QWidget *dialog, const QString &signalName)
{
    LumoraQt::TableWidget *table = signalTable(dialog);
    for (int row = 0; row < table->rowCount(); ++row)
        if (table->item(row, 0)->text() == signalName)
            table->setCurrentCell(row, 0);
}

// A label's text as the user sees it: empty while hidden.
inline QString shownText(const QLabel *label)
{
    return label && !label->isHidden() ? label->text() : QString();
}

inline QString namedLabelText(QWidget *dialog, const char *name)
{
    return shownText(dialog->findChild<QLabel *>(QString::fromLatin1(name)));
}

// The hint label above the sample row: the panel's nameless caption that is not the batch hint.
inline QString hintText(AppDialog *dialog)
{
    const QList<LumoraQt::CaptionLabel *> labels =
        dialog->widget()->findChildren<LumoraQt::CaptionLabel *>(QString(), Qt::FindDirectChildrenOnly);
    for (LumoraQt::CaptionLabel *label : labels)
        if (label->objectName().isEmpty() && !label->text().startsWith(QStringLiteral("勾选要添加")))
            return shownText(label);
    return QStringLiteral("<no hint label>");
}

inline QPushButton *okButton(AppDialog *dialog)
{
    return dialog->yesButton();
}

inline QPushButton *dialogButton(QWidget *dialog, const char *name)
{
    return dialog->findChild<QPushButton *>(QString::fromLatin1(name));
}

// One CAN card of a widget array.
inline QJsonObject canCardWith(const QString &id, const QJsonObject &properties)
{
    return QJsonObject{{QStringLiteral("type"), QStringLiteral("CanConfigCard")},
                       {QStringLiteral("id"), id},
                       {QStringLiteral("properties"), properties}};
}

// The window in both themes, as PNG files named "<stem>-light.png" and "<stem>-dark.png" in the
// working folder, once the dialog's fade-in is over. Leaves the light theme on.
inline void savePictures(QWidget *window, const QString &stem)
{
    for (const auto theme : {LumoraQt::Theme::Light, LumoraQt::Theme::Dark}) {
        LumoraQt::ThemeManager::instance()->setTheme(theme);
        QTest::qWait(400);
        const QString name = theme == LumoraQt::Theme::Dark ? QStringLiteral("dark") : QStringLiteral("light");
        QVERIFY(window->grab().save(QDir::current().filePath(QStringLiteral("%1-%2.png").arg(stem, name))));
    }
    LumoraQt::ThemeManager::instance()->setTheme(LumoraQt::Theme::Light);
}

} // namespace tmsl::test
