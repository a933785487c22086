/*
 * Sets the local-racing rules once, when the object is built, then sends each record to a writer
 * of the base class according to its type and whether it is quick data.
 */
#include "data/ClassTablesNV.h"

#include "data/ClassRecordStore.h"

namespace {

TTablesRules NVRules() {
    TTablesRules rules;
    rules.Service = "NAR";
    rules.LocalCourses = true;
    rules.UnitLabel = QStringLiteral("ClassTablesNV");
    rules.FormLabel = QStringLiteral("FormNVLink");
    rules.LeftOutRaceKinds = "01";
    rules.RacesOfTodayOnly = true;
    rules.DeletedMastersStored = true;
    rules.O6InArrivalOrder = true;
    rules.TableTypes = {"RA", "SE", "HR", "NK", "NC", "O1", "O2", "O3", "O4", "O5", "O6", "OA"};
    rules.RecordTypes = {"RA", "SE", "NK", "NC", "UM"};
    return rules;
}

} // namespace

TNVTables::TNVTables(TRecordStore &store) : TTables(store, NVRules()) {}

// Masters and "OA" are taken only when quick is false; as quick data they fall through and, unless
// IsDatType or IsSokuhoType takes them, end in -903.
int TNVTables::Dispatch(bool quick) {
    const QByteArray &type = FRecordType;
    if (type == "RA" || type == "SE")
        return ReflectRaceText(*FStore.File(type));
    if (IsDatType(type))
        return ReflectDatText();
    if (!quick && (type == "NK" || type == "NC" || type == "UM"))
        return ReflectMasterText(*FStore.File(type));
    if (IsSokuhoType(type))
        return AddSokuhoLine();
    if (!quick && type == "OA")
        return 0; // accepted, not kept
    return -903;
}
