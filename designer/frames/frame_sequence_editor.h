#pragma once

// The page of the send configuration that edits a HEX frame sequence: which of the project's HEX
// templates are sent, in which order, and the field values of every frame.

#include "designer/properties/command_preview_types.h"

#include <QJsonArray>
#include <QJsonObject>
#include <QList>
#include <QString>
#include <QWidget>

#include <functional>

class QStackedWidget;

namespace LumoraQt {
class ComboBox;
class ListWidget;
class TransparentToolButton;
} // namespace LumoraQt

namespace tmsl {

class FrameFieldInputsEditor;

class FrameSequenceEditor : public QWidget {
    Q_OBJECT

public:
    struct Entry {
        QString templateId;
        // The template's name when it was known at creation, else the id.
        QString name;
        // A page of framePages, owned by it; its widgets are made when the frame is first shown.
        FrameFieldInputsEditor *editor = nullptr;
        // The editor's answers as of its last change; a refresh reads these, not the editor.
        QJsonObject frame;
        CommandInputSamples samples;
    };

    // frames: the stored "sendFrameSequence" array.
    FrameSequenceEditor(const QJsonObject &templates, const QJsonArray &frames, CommandInputSamples samples,
                        bool canCreateInputs, QWidget *parent = nullptr);
    ~FrameSequenceEditor() override;

    // Adds a frame at the end; the list rows follow only with refreshOrder.
    void append(const QString &templateId, const QJsonArray &bindings);
    // Rebuilds the list texts and makes row current (-1 for none).
    void refreshOrder(int row);

    QJsonArray frames() const;
    // Construction samples first (unless their text is empty), then each frame's in order.
    CommandInputSamples sampleValues() const;

    const QList<Entry> &entries() const { return m_entries; }
    LumoraQt::ListWidget *orderList() const { return m_orderList; }
    QStackedWidget *framePages() const { return m_framePages; }

    // Set by the owner after construction.
    std::function<void()> onChanged;
    std::function<void(const QString &)> onFieldSelected;

private:
    void currentRowChanged(int row);
    void addChosenTemplate(int index);
    void moveCurrent(int step);
    void deleteCurrent();
    // Reads the frame of the entry at row back from its editor.
    void readFrame(qsizetype row);

    QJsonObject m_templates;
    CommandInputSamples m_samples;
    bool m_canCreateInputs = false;
    QList<Entry> m_entries;
    // The entries' frames in order, kept in step with every edit, move and deletion.
    QJsonArray m_frames;
    LumoraQt::ComboBox *m_addBox = nullptr;
    LumoraQt::ListWidget *m_orderList = nullptr;
    QStackedWidget *m_framePages = nullptr;
    LumoraQt::TransparentToolButton *m_upButton = nullptr;
    LumoraQt::TransparentToolButton *m_downButton = nullptr;
    LumoraQt::TransparentToolButton *m_deleteButton = nullptr;
};

} // namespace tmsl
