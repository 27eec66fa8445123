#pragma once

#include <QByteArray>
#include <QFile>
#include <QString>
#include <QTemporaryDir>

namespace bench {

// The identifier of generated message m as the DBC writes it: even messages extended (J1939
// PGNs, the DBC's bit 31 marking them), odd ones standard.
inline quint32 generatedDbcNumber(int m)
{
    return m % 2 == 0 ? 0x80000000u | (0x18F00000u + quint32(m) * 256 + 0x21) : quint32(m % 2048);
}

// 2,000 messages of 16 signals with cycle times, frame formats, start values and value tables:
// about 2.5 MB.
inline QByteArray generatedDbc()
{
    QByteArray text = "VERSION \"\"\n\nNS_ :\n\tBA_DEF_\n\tVAL_\n\nBS_:\n\nBU_: ECU GW\n\n";
    for (int m = 0; m < 2000; ++m) {
        text += "BO_ " + QByteArray::number(generatedDbcNumber(m)) + " M" + QByteArray::number(m) + ": 8 ECU\n";
        for (int s = 0; s < 16; ++s) {
            text += " SG_ S" + QByteArray::number(s) + " : " + QByteArray::number(s * 4)
                + "|4@1+ (0.5,-10) [-10|-2.5] \"V\" GW\n";
        }
        text += '\n';
    }
    text += "BA_DEF_ BO_ \"GenMsgCycleTime\" INT 0 65535;\n"
            "BA_DEF_ SG_ \"GenSigStartValue\" FLOAT 0 100000;\n"
            "BA_DEF_ BO_ \"VFrameFormat\" ENUM \"StandardCAN\",\"ExtendedCAN\",\"reserved\",\"J1939PG\";\n"
            "BA_DEF_DEF_ \"GenMsgCycleTime\" 100;\n";
    for (int m = 0; m < 2000; ++m) {
        const QByteArray id = QByteArray::number(generatedDbcNumber(m));
        text += "BA_ \"GenMsgCycleTime\" BO_ " + id + " " + QByteArray::number(10 + m % 90) + ";\n";
        text += "BA_ \"VFrameFormat\" BO_ " + id + (m % 2 == 0 ? " 3;\n" : " 0;\n");
        for (int s = 0; s < 16; s += 2) {
            const QByteArray signal = "S" + QByteArray::number(s);
            text += "BA_ \"GenSigStartValue\" SG_ " + id + ' ' + signal + " 3;\n";
            if (s % 4 == 0)
                text += "VAL_ " + id + ' ' + signal + " 0 \"Off\" 1 \"On\" 2 \"Error\" 3 \"Not available\" ;\n";
        }
    }
    return text;
}

// The generated DBC written once into a folder that lives as long as the program.
inline QString generatedDbcPath()
{
    static QTemporaryDir dir;
    static const QString path = [] {
        const QString file = dir.filePath(QStringLiteral("generated.dbc"));
        QFile out(file);
        if (out.open(QIODevice::WriteOnly))
            out.write(generatedDbc());
        return file;
    }();
    return path;
}

} // namespace bench
