// Tries a receive format on a sample: HEX frames part by part with a byte diagram, or text and
// JSON lines field by field, with the value a reading binding would take from it.
#pragma once

#include "core/logic/binding.h"
#include "core/protocol/hex_frame.h"

#include <QJsonObject>
#include <QString>
#include <QVariant>
#include <QWidget>

#include <optional>
#include <utility>

class QHBoxLayout;

namespace LumoraQt {
class BodyLabel;
class TableWidget;
} // namespace LumoraQt

namespace tmsl {

class FrameBytesView;
class FrameCoveragePreview;
class FrameDiagram;
class ReceiveSampleEdit;

class ReceivePreview : public QWidget {
    Q_OBJECT
public:
    explicit ReceivePreview(bool hexMode, QWidget *parent = nullptr);
    ~ReceivePreview() override;

    void setSettings(const QJsonObject &settings, std::optional<BindingEntry> binding, bool strictConversion,
                     bool manualBytes);
    void loadFrameSample(const QJsonObject &settings, const std::optional<QString> &sample);
    void setSample(const QString &text);
    // Null while the shown sample was made up by generateSample.
    QString savedSample() const;
    void addSampleAction(QWidget *action);
    void showConfiguredFields();

    QByteArray selectedSampleByte() const;
    // Where that byte lies, counted from the first byte the byte view shows; -1 when none.
    int selectedSampleByteIndex() const;
    // Key of the current row and whether it is a JSON path.
    std::optional<std::pair<QString, bool>> selectedField() const;
    int selectedHexField() const;
    void selectHexField(int index);
    void selectOnlyDecodedField();
    void locateBinding();
    void generateSample();
    void refresh();

    LumoraQt::BodyLabel *statusLabel() const { return m_statusLabel; }
    LumoraQt::BodyLabel *bindingValueLabel() const { return m_bindingValueLabel; }
    LumoraQt::TableWidget *fieldsTable() const { return m_fieldsTable; }
    FrameBytesView *bytesView() const { return m_bytesView; }
    FrameDiagram *diagram() const { return m_diagram; }
    FrameCoveragePreview *coverage() const { return m_coverage; }
    int bindingRow() const { return m_bindingRow; }

Q_SIGNALS:
    void selectionChanged();
    void sampleEdited();
    void samplePasted(const QString &previousSample);

private:
    void refreshHex();
    void refreshText();
    void markBindingRow(int row);
    void showBindingValue(const QString &key, const QVariant &value);
    QString sampleText() const;
    bool eventFilter(QObject *watched, QEvent *event) override;
    int fieldsHeaderHeight();

    bool m_hexMode = false;
    bool m_sampleGenerated = false;
    bool m_configuredFields = false;
    bool m_strictConversion = false;
    bool m_manualBytes = false;
    int m_bindingRow = -1;
    int m_selectedByte = -1;
    QJsonObject m_settings;
    // The HEX format read from m_formatSettings: a keystroke in the sample does not read it again.
    QJsonObject m_formatSettings;
    std::optional<HexFrameConfig> m_format;
    int m_headerHeight = -1; // the fields table header's height hint; -1 until asked again
    std::optional<BindingEntry> m_binding;
    QHBoxLayout *m_sampleActions = nullptr;
    ReceiveSampleEdit *m_sampleEdit = nullptr;
    LumoraQt::BodyLabel *m_statusLabel = nullptr;
    LumoraQt::BodyLabel *m_bindingValueLabel = nullptr;
    FrameBytesView *m_bytesView = nullptr;
    FrameDiagram *m_diagram = nullptr;
    FrameCoveragePreview *m_coverage = nullptr;
    LumoraQt::TableWidget *m_fieldsTable = nullptr;
};

} // namespace tmsl
