#pragma once

// The envelope a widget wraps around every HEX payload it sends ("txFrame"): a panel of the length
// and checksum rules.

#include "runtime/app_dialog.h"

#include <QByteArray>
#include <QJsonObject>
#include <QString>

#include <functional>
#include <optional>

class QWidget;

namespace LumoraQt {
class CaptionLabel;
class LineEdit;
class ScrollArea;
} // namespace LumoraQt

namespace tmsl {

// Receives the complete new "txFrame" after every change by the user.
using TxFrameApplier = std::function<void(const QJsonObject &txFrame)>;
// Ties a control to a frame part key ("length" or "checksum").
using TxFrameControlRegistrar = std::function<void(const QString &partKey, QWidget *control)>;

// A scrollable panel (child of parent) editing txFrame, read once. The panel keeps no copy: each
// change hands applyTxFrame an object built only from its controls, so keys it does not know are
// dropped; building it never calls applyTxFrame. defaultLengthOffset is the insert offset shown
// when "lengthOffset" is absent. registerControl, when set, is called for every rule control
// before any signal is connected: the five length controls, then the three checksum controls.
LumoraQt::ScrollArea *createTransmitFrameRules(QWidget *parent, const QJsonObject &txFrame, int defaultLengthOffset,
                                               const TxFrameApplier &applyTxFrame,
                                               const TxFrameControlRegistrar &registerControl = {});

class FrameCoveragePreview;
class FrameDiagram;
struct HexFrameLayout;

// The modal editor of a widget's transmit framing: header and footer (outside CAN), the rules of
// "txFrame" and a sample payload framed live. Built without running, so it can be inspected.
class TransmitFrameFormatDialog : public AppDialog {
    Q_OBJECT
public:
    TransmitFrameFormatDialog(const QJsonObject &properties, bool canMode, QWidget *parent = nullptr);

    // The changed keys ("txFrame", and "frameHeader"/"frameTail" outside CAN); {} for no change.
    QJsonObject changes() const;
    // Whether the current rules can frame a payload at all; shows the reason in the error label.
    bool applyCheck();

    LumoraQt::LineEdit *headerEdit() const { return m_header; }
    LumoraQt::LineEdit *footerEdit() const { return m_footer; }
    LumoraQt::LineEdit *sampleEdit() const { return m_sample; }
    LumoraQt::CaptionLabel *summaryLabel() const { return m_summary; }
    LumoraQt::CaptionLabel *errorLabel() const { return m_error; }
    FrameDiagram *diagram() const { return m_diagram; }
    FrameCoveragePreview *coveragePreview() const { return m_coverage; }
    QJsonObject txFrame() const { return m_txFrame; }
    // The bytes the diagram shows; empty after a failed framing.
    QByteArray previewFrame() const { return m_previewFrame; }

private:
    std::optional<QByteArray> frame(const std::optional<QByteArray> &payload, HexFrameLayout *layout,
                                    QString *error) const;
    void refreshPreview();

    QJsonObject m_properties;
    QJsonObject m_txFrame;
    bool m_canMode = false;
    bool m_canFd = false;
    QByteArray m_previewFrame;
    LumoraQt::LineEdit *m_header = nullptr;
    LumoraQt::LineEdit *m_footer = nullptr;
    LumoraQt::LineEdit *m_sample = nullptr;
    LumoraQt::CaptionLabel *m_summary = nullptr;
    LumoraQt::CaptionLabel *m_error = nullptr;
    FrameDiagram *m_diagram = nullptr;
    FrameCoveragePreview *m_coverage = nullptr;
};

// Runs the editor over the widget's properties. The changed keys on acceptance ({} for none);
// nothing when cancelled.
std::optional<QJsonObject> editTransmitFrameFormat(const QJsonObject &properties, bool canMode, QWidget *parent);

} // namespace tmsl
