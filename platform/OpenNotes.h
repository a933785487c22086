#pragma once
// The open notes on appends to the vote logs of an application folder, as every noted
// append reads them under the vote-log lock (see NotedAppend). The process reads each note
// file of VoteLogNames::NoteFolders once and then only the files that changed: it watches
// the folders (inotify) from before its first read, and what the watch reports (a file
// made, written, given new rights, moved or removed; the folder itself moved or removed;
// events lost) is read again at the next ask. Every writer of a note changes it through its
// name in its folder (a new file renamed into place, or a write to the file), which the
// watch reports before the writer's call returns, so before it lets the vote-log lock go.
// A folder that cannot be watched (no watch can be had, a file system whose other writers a
// watch may not see: any but the local ones named in the source) is read whole at every
// ask. The process keeps what it read of one application folder at a time; any thread may
// ask, and a child made by fork starts afresh.
#include "platform/NotedAppend.h"

#include <QList>
#include <QString>

namespace OpenNotes {

// The started notes of the note files of appDir (regular files up to
// RegularFile::kNoteFileLimit; others and unreadable ones passed over): each file's first
// block (NotedAppend::FindBlock).
QList<NotedAppend::TNote> Started(const QString &appDir);

#ifdef HANAREI_TEST_SEAMS
// From now on no folder is watched (every ask reads every note file), as where no watch
// can be had; false lets the folders be watched again.
void RefuseWatchForTests(bool refuse);
#endif

} // namespace OpenNotes
