// libtolva.so carries its own copy of the platform layer: no host can have set that copy's
// lock-wait hook, so the library sets it when it is loaded, and a wait for a folder shared
// with other programs is said in the library's bet window, which keeps painting. The
// program links the bridge on its own platform layer without this file: its status bar's
// hook stays the only one there.
#include "bridge/FormBrowse.h"
#include "platform/FolderLock.h"

namespace {

[[maybe_unused]] const bool kInstalled = [] {
    TFolderLock::SetWaitHook(&TfrmBrowse::ShowLockWait);
    return true;
}();

} // namespace
