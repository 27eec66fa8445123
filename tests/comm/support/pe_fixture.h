#pragma once

// Small PE (Windows executable) images made byte by byte for the ZLG loader's tests: a DOS stub,
// the PE header at 0x40, one section ".idata" at address 0x1000 holding the import table and its
// names, raw data from file offset 0x200.

#include <QByteArray>
#include <QString>
#include <QStringList>

#include <cstdint>

namespace tmsl::test {

inline constexpr int kPeHeaderOffset = 0x40;
inline constexpr int kPeSectionData = 0x200;
inline constexpr quint32 kPeSectionAddress = 0x1000;

enum class PeFormat { Pe32Plus, Pe32 };

inline void putPeU16(QByteArray &bytes, qsizetype offset, quint16 value)
{
    bytes[offset] = char(value & 0xFF);
    bytes[offset + 1] = char(value >> 8);
}

inline void putPeU32(QByteArray &bytes, qsizetype offset, quint32 value)
{
    for (int i = 0; i < 4; ++i)
        bytes[offset + i] = char((value >> (8 * i)) & 0xFF);
}

// The optional header's size and the offset of its data directories.
inline int peOptionalHeaderSize(PeFormat format)
{
    return format == PeFormat::Pe32Plus ? 0xF0 : 0xE0;
}

inline int peDataDirectories(PeFormat format)
{
    return kPeHeaderOffset + 24 + (format == PeFormat::Pe32Plus ? 112 : 96);
}

// An image of machine importing names in order. The last name ends the file without its zero
// byte when terminateLastName is false.
inline QByteArray peFixture(quint16 machine, const QStringList &imports, PeFormat format = PeFormat::Pe32Plus,
                            bool terminateLastName = true)
{
    const int h = kPeHeaderOffset;
    const int optionalSize = peOptionalHeaderSize(format);
    const int sectionTable = h + 24 + optionalSize;

    QByteArray section((imports.size() + 1) * 20, '\0');
    for (qsizetype i = 0; i < imports.size(); ++i) {
        putPeU32(section, i * 20 + 12, kPeSectionAddress + quint32(section.size()));
        section += imports.at(i).toLatin1();
        if (terminateLastName || i + 1 < imports.size())
            section += '\0';
    }

    QByteArray bytes(kPeSectionData, '\0');
    bytes[0] = 'M';
    bytes[1] = 'Z';
    putPeU32(bytes, 0x3C, quint32(h));
    bytes.replace(h, 4, QByteArray("PE\0\0", 4));
    putPeU16(bytes, h + 4, machine);
    putPeU16(bytes, h + 6, 1);
    putPeU16(bytes, h + 20, quint16(optionalSize));
    putPeU16(bytes, h + 22, 0x2022);
    putPeU16(bytes, h + 24, format == PeFormat::Pe32Plus ? 0x20B : 0x10B);
    const int directories = peDataDirectories(format);
    putPeU32(bytes, directories - 4, 16);
    putPeU32(bytes, directories + 8, kPeSectionAddress);
    putPeU32(bytes, directories + 12, quint32((imports.size() + 1) * 20));
    bytes.replace(sectionTable, 8, QByteArray(".idata\0\0", 8));
    putPeU32(bytes, sectionTable + 8, quint32(section.size()));
    putPeU32(bytes, sectionTable + 12, kPeSectionAddress);
    putPeU32(bytes, sectionTable + 16, quint32(section.size()));
    putPeU32(bytes, sectionTable + 20, kPeSectionData);
    return bytes + section;
}

} // namespace tmsl::test
