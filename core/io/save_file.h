#pragma once

// Files saved whole: finishing a QSaveFile so that a failed save never replaces the previous file,
// and saying why it failed in words a user can act on.

#include <QByteArrayView>
#include <QString>

class QFileDevice;
class QSaveFile;

namespace tmsl {

// The reason an open, write, flush or commit of file failed, as one sentence: a full disk, an
// exhausted quota or the file-size limit in words, otherwise the device's text, or the system's
// text when Qt kept only "Unknown error". errorNumber is errno taken right after the failing call.
QString saveFailureReason(const QFileDevice &file, int errorNumber);

// Flushes, checks and commits a save file the caller has written. Qt's commit() replaces the target
// even when its own final flush failed, so the data are flushed and checked before it. On failure
// the writing is cancelled, the previous file stays as it was and error gets saveFailureReason.
bool commitSaveFile(QSaveFile &file, QString *error = nullptr);

// Writes all of bytes to an open save file, then commitSaveFile; on a short write the writing is
// cancelled the same way.
bool writeSaveFile(QSaveFile &file, QByteArrayView bytes, QString *error = nullptr);

// writeSaveFile for data that must survive a power loss once this returns true: the written data
// reach the disk before the commit (a failing sync fails the save, which commit() alone ignores),
// and the folder is synced after it, so the renamed entry is on the disk too. A failing folder sync
// returns false although the new file is in place; error says why.
bool writeDurableSaveFile(QSaveFile &file, QByteArrayView bytes, QString *error = nullptr);

} // namespace tmsl
