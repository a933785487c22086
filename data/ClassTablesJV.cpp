/*
 * Supplies the JRA side of the shared record writer: a rule set handed to the base constructor,
 * and a dispatch that picks the writer by record type.
 */
#include "data/ClassTablesJV.h"

#include "data/ClassRecordStore.h"

namespace {

TTablesRules JVRules() {
    TTablesRules rules;
    rules.Service = "JRA";
    rules.LocalCourses = false;
    rules.UnitLabel = QStringLiteral("ClassTablesJV");
    rules.FormLabel = QStringLiteral("FormJVLink");
    // Each character is one data kind; ReflectRaceText accepts such a record with 0 but stages
    // nothing.
    rules.LeftOutRaceKinds = "01AB";
    rules.RacesOfTodayOnly = false;
    rules.DeletedMastersStored = false;
    rules.O6InArrivalOrder = false;
    rules.TableTypes = {"RA", "SE", "HR", "KS", "CH", "O1", "O2", "O3", "O4", "O5", "O6", "OA"};
    // CommitAll walks this list alone, so every type that Dispatch stages must be in it.
    rules.RecordTypes = {"RA", "SE", "KS", "CH"};
    return rules;
}

} // namespace

TJVTables::TJVTables(TRecordStore &store) : TTables(store, JVRules()) {}

int TJVTables::Dispatch(bool quick) {
    const QByteArray &type = FRecordType;
    if (type == "RA" || type == "SE")
        return ReflectRaceText(*FStore.File(type));
    if (IsDatType(type))
        return ReflectDatText();
    // Quick KS and CH records fall through to -903.
    if (!quick && (type == "KS" || type == "CH"))
        return ReflectMasterText(*FStore.File(type));
    if (IsSokuhoType(type))
        return AddSokuhoLine();
    if (type == "TC")
        return 0; // accepted, not kept
    if (quick && type == "WF")
        return ReflectNotStored("ReflectWFText"); // accepted, not kept
    return -903;
}
