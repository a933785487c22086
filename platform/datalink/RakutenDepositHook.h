#pragma once
// The Rakuten stand-in's deposit window lives in the widget layer
// (platform/ui/RakutenDepositDialog); the stand-in reaches it through this hook, which the
// program installs at start (TRakutenDepositDialog::Install()). Without a hook nothing is
// shown and the deposit counts as cancelled.
#include <QString>
#include <functional>
#include <optional>

struct TRakutenDepositRequest {
    QString userId;      // the logged-in account
    qint64 proposed = 0; // the amount the window offers, yen
};

// What the user typed; the stand-in judges it.
struct TRakutenDepositAnswer {
    QString amount;
    QString pin;
};

namespace DataLink {

// Returns the typed values when the window closed with OK, nullopt when it was cancelled.
using DepositDialogHook = std::function<std::optional<TRakutenDepositAnswer>(const TRakutenDepositRequest &)>;
void SetDepositDialogHook(DepositDialogHook hook);
// The hook's answer, or nullopt when none is installed.
std::optional<TRakutenDepositAnswer> ShowDepositDialog(const TRakutenDepositRequest &request);

} // namespace DataLink
