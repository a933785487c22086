/*
 * Keeps one process-wide hook in a function-local static, built on first use, so installing it
 * does not depend on static initialisation order.
 */
#include "platform/datalink/RakutenDepositHook.h"

namespace {
DataLink::DepositDialogHook &Hook() {
    static DataLink::DepositDialogHook hook;
    return hook;
}
} // namespace

namespace DataLink {

void SetDepositDialogHook(DepositDialogHook hook) { Hook() = std::move(hook); }

std::optional<TRakutenDepositAnswer> ShowDepositDialog(const TRakutenDepositRequest &request) {
    return Hook() ? Hook()(request) : std::nullopt;
}

} // namespace DataLink
