/*
 * Holds one program-wide hook in a function-local static, created on first use; installing again
 * replaces it.
 */
#include "platform/datalink/LinkPropertyHook.h"

namespace {
DataLink::PropertyDialogHook &Hook() {
    static DataLink::PropertyDialogHook hook;
    return hook;
}
} // namespace

namespace DataLink {

void SetPropertyDialogHook(PropertyDialogHook hook) { Hook() = std::move(hook); }

int ShowPropertyDialog(const TLinkPropertyInfo &info) { return Hook() ? Hook()(info) : -1; }

} // namespace DataLink
