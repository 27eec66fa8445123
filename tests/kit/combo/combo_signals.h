// The five selection signals every combo box declares, recorded in order as short words:
// "text(A)", "index(0)", "placeholder(true)", "activated(1)", "textActivated(A)".
#pragma once

#include "tests/kit/support/kit_test.h"

#include <QMetaObject>
#include <QStringList>

namespace LumoraQt::test {

// Signals are looked up by signature at run time, so combo box classes need no common base beyond
// QObject.
class ComboSignals {
public:
    explicit ComboSignals(const QObject *box)
    {
        const QMetaObject *meta = box->metaObject();
        // The box must declare all five: indexOfSignal() returns -1 for an unknown one. It expects
        // normalised signatures, without spaces or parameter names.
        for (const char *signature : {"currentIndexChanged(int)", "currentTextChanged(QString)", "activated(int)",
                                      "textActivated(QString)", "placeholderTextChanged(bool)"}) {
            m_recorder.record(box, meta->method(meta->indexOfSignal(signature)));
        }
    }

    QStringList words() const
    {
        QStringList words;
        for (const SignalRecorder::Emission &emission : m_recorder.emissions()) {
            // value(0) gives an invalid QVariant for an empty argument list, where at(0) would be
            // out of range.
            const QVariant argument = emission.arguments.value(0);
            QString name;
            if (emission.signal == "currentIndexChanged")
                name = QStringLiteral("index");
            else if (emission.signal == "currentTextChanged")
                name = QStringLiteral("text");
            else if (emission.signal == "placeholderTextChanged")
                name = QStringLiteral("placeholder");
            else
                name = QString::fromLatin1(emission.signal);
            const QString value = argument.typeId() == QMetaType::Bool ? (argument.toBool() ? QStringLiteral("true")
                                                                                            : QStringLiteral("false"))
                                                                       : argument.toString();
            // currentIndexChanged(0) becomes "index(0)". Both markers are filled in one pass, so
            // an item text containing "%1" stays as it is.
            words.append(QStringLiteral("%1(%2)").arg(name, value));
        }
        return words;
    }
    // Drops what was recorded so far, so words() then covers just the later steps.
    void clear() { m_recorder.clear(); }

private:
    SignalRecorder m_recorder;
};

} // namespace LumoraQt::test
