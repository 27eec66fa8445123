/*
 * Offers the frame templates of a project for selection and works out what a switch between them
 * affects. A combo box, a check box dialog and a menu present the templates; they hand the chosen
 * ids to the caller and do not write the project themselves. The confirmation step compares the
 * project before and after a switch, migrates field references in a copy and passes that copy back
 * once the user agrees. The caller must therefore confirm first and apply the resulting project
 * afterwards. No state is kept between calls.
 */
#include "designer/frames/receive_template_choice.h"

#include "core/catalog/widget_tree.h"
#include "core/document/project.h"
#include "core/protocol/data_route.h"
#include "core/protocol/frame_templates.h"
#include "core/protocol/hex_frame.h"
#include "core/text/hex_text.h"
#include "core/text/translation.h"
#include "designer/frames/template_library.h"
#include "designer/frames/template_references.h"
#include "designer/points/reference_impact_dialog.h"
#include "kit/combo/combo_box.h"
#include "kit/label/label.h"
#include "kit/menu/round_menu.h"
#include "kit/scroll/scroll_area.h"
#include "kit/toggle/check_box.h"
#include "runtime/app_dialog.h"
#include "widgets/ui_helpers.h"

#include <QAction>
#include <QJsonArray>
#include <QPointer>
#include <QSignalBlocker>
#include <QVBoxLayout>

#include <algorithm>
#include <memory>
#include <utility>

namespace tmsl {

namespace {

bool isHexTemplateEntry(const std::optional<FrameTemplates::Entry> &entry)
{
    return entry && entry->parser == QLatin1String("hex");
}

} // namespace

// With a parser given, only its templates are listed, by plain name; an empty parser lists all
// kinds and adds the kind to each name. Signals stay blocked throughout, so a refresh does not
// look like a user's choice. An id that is not in the list falls back to the leading entry.
void fillFrameTemplates(LumoraQt::ComboBox *box, const QJsonObject &frameTemplates, const QString &currentId,
                        const QString &leadingText, QStringView parser)
{
    if (!box)
        return;
    QList<LumoraQt::ComboItem> items{LumoraQt::ComboItem{leadingText, QIcon(), QString(), true}};
    for (const QString &id : sortedFrameTemplateIds(frameTemplates)) {
        const std::optional<FrameTemplates::Entry> entry = FrameTemplates::find(frameTemplates, id);
        if (!entry)
            continue;
        if (!parser.isEmpty()) {
            if (entry->parser == parser)
                items.append(LumoraQt::ComboItem{entry->name, QIcon(), id, true});
            continue;
        }
        items.append(LumoraQt::ComboItem{entry->name + QStringLiteral(" · ") + frameTemplateKindLabel(entry->parser),
                                         QIcon(), id, true});
    }
    // The earlier blocking state is kept and restored at the end, so a caller that had blocked the
    // box itself finds it still blocked.
    const bool blocked = box->blockSignals(true);
    // Each refresh of the form refills the box: the entries it already holds stay.
    const auto sameEntries = [&items](const QList<LumoraQt::ComboItem> &held) {
        // The four-iterator form also fails on different lengths. QIcon has no equality operator,
        // so icons match only when both are null, as they are for the entries built here.
        return std::equal(held.cbegin(), held.cend(), items.cbegin(), items.cend(),
                          [](const LumoraQt::ComboItem &a, const LumoraQt::ComboItem &b) {
                              return a.text == b.text && a.userData == b.userData && a.isEnabled == b.isEnabled
                                  && a.icon.isNull() && b.icon.isNull();
                          });
    };
    const bool shown = box->currentIndex() >= 0 && !box->isPlaceholderText();
    if (shown && !sameEntries(box->items())) {
        // An emptied box shows its placeholder and a filled one drops it again, and each switch
        // restyles the box; a form refilling its choice after every paste paid that twice. The
        // new entries go in behind the old ones, which then leave around the current one first,
        // so the box never stands empty and shows another entry only once.
        const int previous = box->count();
        const int current = box->currentIndex();
        // With three old entries, the second one current, and four new ones, the box briefly holds
        // seven. The first loop removes index 2, the second removes index 0 once, and the last
        // call removes the old current entry, leaving the four new ones.
        box->insertComboItems(previous, items);
        // Runs from the back so that the indexes still to be removed do not shift.
        for (int index = previous - 1; index > current; --index)
            box->removeItem(index);
        for (int index = 0; index < current; ++index)
            box->removeItem(0);
        box->removeItem(0);
    } else if (!shown) {
        box->clear();
        // The enabled flag is not passed on, which loses nothing because the entries built above
        // are all enabled.
        for (const LumoraQt::ComboItem &item : std::as_const(items))
            box->addItem(item.text, item.icon, item.userData);
    }
    if (!selectValue(box, currentId))
        box->setCurrentIndex(0);
    box->blockSignals(blocked);
}

// Stops at the second HEX template, the smallest number that can form a group.
bool hasMultipleHexTemplates(const QJsonObject &frameTemplates)
{
    int count = 0;
    for (auto it = frameTemplates.constBegin(); it != frameTemplates.constEnd(); ++it) {
        if (isHexTemplateEntry(FrameTemplates::find(frameTemplates, it.key())) && ++count >= 2)
            return true;
    }
    return false;
}

// In group mode three templates give 168 + 156 = 324, and 362 in connection mode, which also shows
// a hint. One template gives 220, raised to 272; seven give 532, cut to 500. The sum is 64-bit so
// that a large count cannot overflow before the clamp.
int receiveTemplateSelectionHeight(qsizetype listed, bool connectionMode)
{
    const qint64 height = 168 + 52 * qint64(listed) + (connectionMode ? 38 : 0);
    return int(std::clamp<qint64>(height, 272, 500));
}

// Joins the header, the match bytes, one rule for where a frame ends, and the checksum. A
// configuration that hexFrameConfig does not accept gives an empty text, and the dialog then adds
// no caption.
QString hexTemplateSummary(const QJsonObject &parserConfig)
{
    const std::optional<HexFrameConfig> config = hexFrameConfig(parserConfig);
    if (!config)
        return {};
    QStringList parts;
    if (!config->header.isEmpty())
        parts.append(translated("帧头 %1").arg(toHexString(config->header, true)));
    if (!config->matchBytes.isEmpty())
        parts.append(translated("字节 %1 = %2").arg(config->matchOffset).arg(toHexString(config->matchBytes, true)));
    // Only the first rule that applies is named: fixed length, then length field, then footer,
    // then idle time. A template with both a fixed length and a footer shows just the length.
    if (config->fixedLength > 0)
        parts.append(translated("固定 %1 B").arg(config->fixedLength));
    else if (config->lengthOffset >= 0)
        parts.append(translated("读取长度字段"));
    else if (!config->footer.isEmpty())
        parts.append(translated("帧尾 %1").arg(toHexString(config->footer, true)));
    else
        parts.append(translated("空闲 %1 ms").arg(config->idleTimeout));
    // The enum value serves as the index into the checksum names, so both must keep the same
    // order. A value past the end of the list is left out.
    const int checksum = int(config->checksum);
    if (config->checksum != HexChecksum::None && checksum < HexOptions::checksums().size())
        parts.append(translated(HexOptions::checksums().at(checksum)));
    return parts.join(QStringLiteral(" · "));
}

// A connection label selects the mode. With one, all templates are listed and any number may be
// ticked; without one, only HEX templates are listed and at least two are required. The result
// leaves only through accept, so a cancelled dialog changes nothing.
void editReceiveTemplateSelection(const QJsonObject &frameTemplates, const QList<QString> &selectedIds, QWidget *parent,
                                  const std::function<bool(const QList<QString> &)> &accept,
                                  const QString &connectionLabel)
{
    const bool connectionMode = !connectionLabel.isEmpty();
    QList<QString> listed;
    for (const QString &id : sortedFrameTemplateIds(frameTemplates)) {
        if (connectionMode || isHexTemplateEntry(FrameTemplates::find(frameTemplates, id)))
            listed.append(id);
    }
    QPointer<AppDialog> dialog = new AppDialog(
        connectionMode ? translated("更改接收模板 · %1").arg(connectionLabel) : translated("选择接收模板组"), parent);
    dialog->setObjectName(QStringLiteral("receiveTemplateGroupDialog"));
    dialog->setPreferredSize(QSize(560, receiveTemplateSelectionHeight(listed.size(), connectionMode)));
    if (connectionMode) {
        auto *hint = new LumoraQt::BodyLabel(translated("未勾选时使用连接的解析设置。"), dialog->widget());
        hint->setWordWrap(true);
        dialog->viewLayout()->addWidget(hint);
    }
    auto *area = new LumoraQt::ScrollArea(dialog->widget());
    area->setWidgetResizable(true);
    area->enableTransparentBackground();
    auto *content = new QWidget(area);
    auto *list = new QVBoxLayout(content);
    list->setContentsMargins(2, 0, 8, 0);
    QList<std::pair<QString, LumoraQt::CheckBox *>> boxes;
    for (const QString &id : listed) {
        const std::optional<FrameTemplates::Entry> entry = FrameTemplates::find(frameTemplates, id);
        auto *box = new LumoraQt::CheckBox(entry ? entry->name : id, content);
        box->setObjectName(QStringLiteral("receiveTemplateCheck_") + id);
        // A selected id that is not listed, such as a removed template, gets no box and so drops
        // out of the next accepted selection.
        box->setChecked(selectedIds.contains(id));
        list->addWidget(box);
        boxes.append({id, box});
        const QString summary = entry ? hexTemplateSummary(entry->parserConfig) : QString();
        if (!summary.isEmpty()) {
            auto *line = new LumoraQt::CaptionLabel(summary, content);
            line->setWordWrap(true);
            line->setContentsMargins(26, 0, 0, 4);
            list->addWidget(line);
        }
    }
    list->addStretch(1);
    area->setWidget(content);
    dialog->viewLayout()->addWidget(area, 1);
    auto *problemLabel = new LumoraQt::CaptionLabel(dialog->widget());
    problemLabel->setObjectName(QStringLiteral("receiveTemplateProblem"));
    problemLabel->setWordWrap(true);
    problemLabel->hide();
    dialog->viewLayout()->addWidget(problemLabel);
    // The Chinese summaries stand taller than the rows the height allows for: a short list grows
    // the dialog by what it lacks rather than scrolling by a few pixels; a long one still scrolls
    // from the limit on.
    if (QLayout *panel = dialog->widget()->layout()) {
        // Polished first: the style's fonts and margins decide the heights.
        dialog->ensurePolished();
        // The dialog is not shown yet, so the layout is run now to give the scroll area its real
        // size for the measurement.
        panel->activate();
        const QRect shown = area->contentsRect();
        // Word-wrapped captions grow taller as the width shrinks, so the height is asked for at
        // the width actually available.
        const int needed = content->hasHeightForWidth() ? content->heightForWidth(shown.width())
                                                        : content->sizeHint().height();
        // With a preferred height of 324, 190 needed and 160 shown, the dialog grows by 30 to 354;
        // 500 remains the limit.
        if (needed > shown.height())
            dialog->setPreferredSize(
                QSize(560, std::min(dialog->preferredSize().height() + needed - shown.height(), 500)));
    }

    // Captures locals by reference, which holds because exec() below runs the dialog before this
    // function returns. The ids are collected in list order, not in the order of ticking.
    dialog->setValidator([&boxes, &frameTemplates, &accept, connectionMode, problemLabel] {
        QList<QString> ids;
        QJsonArray group;
        for (const auto &[id, box] : boxes) {
            if (box->isChecked()) {
                ids.append(id);
                group.append(id);
            }
        }
        QString problem;
        // Two or more ids are checked as a group in both modes. Fewer are a problem only in group
        // mode; in connection mode an empty list means the connection's own settings.
        if (ids.size() >= 2)
            problem = FrameTemplates::receiveGroupProblem(frameTemplates, group);
        else if (!connectionMode)
            problem = translated("请选择至少两个 HEX 接收模板");
        problemLabel->setText(problem);
        problemLabel->setVisible(!problem.isEmpty());
        if (!problem.isEmpty())
            return false;
        // Runs while the dialog is still open, so when the caller's confirmation is refused the
        // ticks are still there to change.
        return accept ? accept(ids) : true;
    });
    dialog->exec();
    // The dialog may already have been destroyed with its parent while it ran; the pointer is then
    // null and the delete does nothing.
    delete dialog.data();
}

// Offers the members of a group and returns the id of the picked one, or an empty string when the
// menu is dismissed.
QString chooseReceiveTemplate(const QJsonObject &groupConfig, const QString &currentKey, QWidget *anchor)
{
    LumoraQt::RoundMenu menu;
    const QJsonArray templates = groupConfig.value(QLatin1String("templates")).toArray();
    for (const QJsonValue &value : templates) {
        const QJsonObject member = value.toObject();
        const QString id = member.value(QLatin1String("id")).toString();
        auto *action = new QAction(member.value(QLatin1String("name")).toString(), &menu);
        action->setData(id);
        // The key built with an empty field serves as the member's prefix, so the key of any field
        // under it marks that member as the current one.
        if (currentKey.startsWith(hexTemplateFieldKey(id, QString()))) {
            action->setCheckable(true);
            action->setChecked(true);
        }
        menu.addAction(action);
    }
    // Below the anchor's lower left corner in screen coordinates; without an anchor, at the point
    // (0, 0).
    const QPoint position = anchor ? anchor->mapToGlobal(QPoint(0, anchor->height())) : QPoint();
    const QAction *chosen = menu.execAndWait(position, true, LumoraQt::MenuAnimationType::DropDown);
    // The actions belong to the local menu and die with it, so the id is taken out before the
    // function returns.
    return chosen ? chosen->data().toString() : QString();
}

// An empty card id means the project default was switched. On a refusal the caller's project stays
// untouched.
bool confirmReceiveTemplateSelection(const Project &before, Project &after, const QString &cardId, QWidget *parent)
{
    const bool defaultSwitched = cardId.isEmpty();
    FieldChanges defaultChanges;
    if (defaultSwitched) {
        const QString oldId = before.serial.value(FrameTemplates::ReceiveId).toString();
        const QString newId = after.serial.value(FrameTemplates::ReceiveId).toString();
        // Both sides look templates up in the same set, so the differences come from the switched
        // choice and not from edited templates.
        defaultChanges = receiveFieldChanges(publishedFields(before.receiveFormat(), oldId, after.frameTemplates),
                                             publishedFields(after.receiveFormat(), newId, after.frameTemplates), {},
                                             true);
    }
    // Holds only widgets that can transport bytes; the second visit skips any widget not found
    // here.
    QHash<QString, QJsonObject> cardsBefore;
    visitWidgets(before.widgets, [&cardsBefore](const QJsonObject &widget) {
        if (supportsRouteTransport(widget.value(QLatin1String("type")).toString(), RouteTransport::Bytes))
            cardsBefore.insert(widget.value(QLatin1String("id")).toString(),
                               widget.value(QLatin1String("properties")).toObject());
        return true;
    });

    QList<ReferenceRow> rows;
    if (defaultSwitched)
        rows.append({translated("工程设置"), translated("默认接收帧格式"), translated("切换接收模板")});
    QHash<QString, FieldChanges> cardChanges;
    visitWidgets(after.widgets, [&](const QJsonObject &widget) {
        const QString id = widget.value(QLatin1String("id")).toString();
        // Switching the default can reach each card that follows it, so all byte cards are
        // examined; otherwise only the named card is.
        if ((!defaultSwitched && id != cardId) || !cardsBefore.contains(id))
            return true;
        const QJsonObject oldProperties = cardsBefore.value(id);
        const QJsonObject properties = widget.value(QLatin1String("properties")).toObject();
        // Compares the templates in effect, not the stored ones. When the default goes from t1 to
        // t2, a card following it changes and is listed, while a card with its own t3 resolves to
        // t3 on both sides and is skipped.
        if (before.linkReceiveTemplateIds(oldProperties) == after.linkReceiveTemplateIds(properties))
            return true;
        cardChanges.insert(id, receiveFieldChanges(publishedFields(before.linkReceiveFormat(oldProperties),
                                                                   before.linkReceiveTemplateId(oldProperties),
                                                                   after.frameTemplates),
                                                   publishedFields(after.linkReceiveFormat(properties),
                                                                   after.linkReceiveTemplateId(properties),
                                                                   after.frameTemplates),
                                                   {}, true));
        rows.append({translated("连接卡"), widgetLabel(widget), translated("切换接收模板")});
        return true;
    });

    // References are migrated in this copy, so cancelling needs no undo.
    Project working = after;
    ReceiveReferences references;
    references.project = &before;
    // The review gets pointers to these locals, so they must stay alive and already be filled when
    // it runs.
    references.defaultChanges = &defaultChanges;
    references.cardChanges = &cardChanges;
    references.projectParser = before.parserType();
    references.defaultAffected = defaultSwitched;
    QList<ReferenceRow> reviewRows;
    reviewReferences(working, references, reviewRows, QString(), FieldChanges());
    // The switch rows collected above do not open the dialog by themselves: a default switch with
    // two following cards has three rows, yet passes without a question if no reference is
    // affected.
    if (reviewRows.isEmpty())
        return true;
    rows.append(reviewRows);
    if (!confirmReferences(parent, translated("接收模板切换影响范围"),
                           translated("保留的字段引用会自动迁移。请检查标记为不可用或需要核对的引用。"), rows,
                           translated("继续切换"), translated("取消"), QStringLiteral("frameTemplateImpact")))
        return false;
    // From here on the caller's project holds both the switch and the migrated references.
    after = std::move(working);
    return true;
}

} // namespace tmsl
