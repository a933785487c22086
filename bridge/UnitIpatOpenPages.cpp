#include "bridge/UnitIpatOpenPages.h"

// Placeholder until the in-flight records carry the lines of an open page: no page is
// listed, and nothing is settled.
namespace IpatOpenPages {

QList<TOpenPage> List(const QString &) { return {}; }

Settled Settle(const TOpenPage &page, Answer, QString *error) {
    if (error)
        *error = page.path + QStringLiteral(": open pages cannot be settled yet");
    return Settled::KeptOpen;
}

} // namespace IpatOpenPages
