/*
 * Adapts one shared protocol engine to the two component interfaces, whose operations differ
 * mainly in the JV or NV prefix of their names. The data calls pass straight to the engine, which
 * holds the session state and produces the result codes. The betting calls of NV-Link go to the
 * Rakuten simulation instead, but first ask the engine's Fault, so that one script and one call
 * observer cover both halves. A scripted code is returned without the simulation being called.
 */
#include "platform/datalink/EngineLinks.h"

#include "platform/datalink/LinkEngine.h"
#include "platform/datalink/RakutenSim.h"

TEngineJVLink::TEngineJVLink(std::unique_ptr<TLinkEngine> engine) : engine_(std::move(engine)) {}
// Defined here because the header only declares TLinkEngine, and unique_ptr needs the complete
// type to delete it.
TEngineJVLink::~TEngineJVLink() = default;

int TEngineJVLink::JVInit(const QString &sid) { return engine_->Init(sid); }
int TEngineJVLink::JVOpen(const QString &dataSpec, const QString &fromTime, int option, int &readCount,
                          int &downloadCount, QString &lastFileTimestamp) {
    return engine_->Open(dataSpec, fromTime, option, readCount, downloadCount, lastFileTimestamp);
}
int TEngineJVLink::QueryDownloadedCount() { return engine_->QueryDownloadedCount(); }
int TEngineJVLink::JVRead(QByteArray &buff, int &size, QString &fileName) { return engine_->Read(buff, size, fileName); }
int TEngineJVLink::SkipFile() { return engine_->SkipFile(); }
int TEngineJVLink::JVRTOpen(const QString &dataSpec, const QString &key) { return engine_->RTOpen(dataSpec, key); }
int TEngineJVLink::JVClose() { return engine_->Close(); }
// The engine is the same for both components, so the ProgID shown in the dialog has to come from
// the interface class.
int TEngineJVLink::ShowPropertyDialog() { return engine_->ShowPropertyDialog(ProgId()); }
int TEngineJVLink::SaveFukuBitmap(const QByteArray &colour, const QString &path) {
    return engine_->SaveFukuBitmap(colour, path);
}
QString TEngineJVLink::ComponentVersion() const { return engine_->ComponentVersion(); }
qint64 TEngineJVLink::TotalDataSize() const { return engine_->TotalDataSize(); }
qint64 TEngineJVLink::FileDataSize() const { return engine_->FileDataSize(); }
qintptr TEngineJVLink::OwnerWindowHandle() const { return engine_->OwnerWindowHandle(); }
void TEngineJVLink::SetOwnerWindowHandle(qintptr handle) { engine_->SetOwnerWindowHandle(handle); }

// Takes over both objects. Neither pointer is tested later, so both must be non-null.
TEngineNVLink::TEngineNVLink(std::unique_ptr<TLinkEngine> engine, std::unique_ptr<TRakutenSim> rakuten)
    : engine_(std::move(engine)), rakuten_(std::move(rakuten)) {}
TEngineNVLink::~TEngineNVLink() = default;

int TEngineNVLink::NVInit(const QString &sid) { return engine_->Init(sid); }
int TEngineNVLink::NVOpen(const QString &dataSpec, const QString &fromTime, int option, int &readCount,
                          int &downloadCount, QString &lastFileTimestamp) {
    return engine_->Open(dataSpec, fromTime, option, readCount, downloadCount, lastFileTimestamp);
}
int TEngineNVLink::QueryDownloadedCount() { return engine_->QueryDownloadedCount(); }
int TEngineNVLink::NVRead(QByteArray &buff, int &size, QString &fileName) { return engine_->Read(buff, size, fileName); }
int TEngineNVLink::SkipFile() { return engine_->SkipFile(); }
int TEngineNVLink::NVRTOpen(const QString &dataSpec, const QString &key) { return engine_->RTOpen(dataSpec, key); }
int TEngineNVLink::NVClose() { return engine_->Close(); }
int TEngineNVLink::ShowPropertyDialog() { return engine_->ShowPropertyDialog(ProgId()); }
int TEngineNVLink::SaveFukuBitmap(const QByteArray &colour, const QString &path) {
    return engine_->SaveFukuBitmap(colour, path);
}
QString TEngineNVLink::ComponentVersion() const { return engine_->ComponentVersion(); }
qint64 TEngineNVLink::TotalDataSize() const { return engine_->TotalDataSize(); }
qint64 TEngineNVLink::FileDataSize() const { return engine_->FileDataSize(); }
qintptr TEngineNVLink::OwnerWindowHandle() const { return engine_->OwnerWindowHandle(); }
void TEngineNVLink::SetOwnerWindowHandle(qintptr handle) { engine_->SetOwnerWindowHandle(handle); }

int TEngineNVLink::Login(const QString &userId, const QString &password) {
    // Only the user ID goes to the observer and the filters. The password is left out so that it
    // cannot end up in a recorded call.
    if (const auto code = engine_->Fault(QStringLiteral("Login"), {userId}, {userId}))
        return *code;
    return rakuten_->Login(userId, password);
}

int TEngineNVLink::Logout() {
    // The filter is the login state before the call, so a filtered rule applies only while
    // LoggedIn() gives the rule's value. It has to be read before rakuten_->Logout() runs.
    if (const auto code = engine_->Fault(QStringLiteral("Logout"), {rakuten_->LoggedIn()}))
        return *code;
    return rakuten_->Logout();
}

int TEngineNVLink::Vote(const QString &pin, const QString &betText, int flag, int &amount, int &count, int &limit,
                        QString &marks) {
    // The outputs are cleared before the fault check, so a scripted code or a thrown LinkError
    // leaves zeros and empty marks, not values from an earlier vote.
    amount = 0;
    count = 0;
    limit = 0;
    marks.clear();
    // The observer gets the size of the bet text in units of 90 characters, not the text or the
    // PIN: 270 characters are reported as "3 lines". The division rounds down.
    if (const auto code = engine_->Fault(QStringLiteral("Vote"), {rakuten_->LoggedIn()},
                                           {QString::number(betText.size() / 90) + QStringLiteral(" lines")}))
        return *code;
    return rakuten_->Vote(pin, betText, flag, amount, count, limit, marks);
}

int TEngineNVLink::Deposit() {
    // As in Vote, a rule can be tied to one login through its filter, and a scripted code keeps
    // the deposit from reaching the simulation.
    if (const auto code = engine_->Fault(QStringLiteral("Deposit"), {rakuten_->LoggedIn()}))
        return *code;
    return rakuten_->Deposit();
}
