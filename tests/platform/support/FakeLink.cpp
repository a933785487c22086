/*
 * Builds link components that run the real engine code over data held in memory. One State object
 * carries the files, accounts, script and call log; TFakeLink's methods fill and read it, and the
 * source and store classes serve it to the engine and the Rakuten simulation. Engines also share
 * its settings object, so a rule added later reaches components already made. Calls come back the
 * other way, through an observer that appends them to the log. Tests either create components
 * directly or install a factory, which should happen before the code under test asks for one.
 */
#include "tests/platform/support/FakeLink.h"

#include "platform/datalink/EngineLinks.h"
#include "platform/datalink/LinkEngine.h"
#include "platform/datalink/LinkError.h"
#include "platform/datalink/RakutenDepositHook.h"

#include <QMap>

namespace TestSupport {

// Owned jointly by the fake and the components it made, so a component can go on after the fake is
// destroyed.
struct TFakeLink::State {
    struct StoredFile {
        QString spec;
        TLinkFile file;
        QList<QByteArray> records;
        // Makes Records answer nothing for this file, while StoredFiles still lists it.
        bool unreadable = false;
    };
    struct Account {
        QString password;
        QString pin;
        TRakutenBalance balance;
    };
    // Held by shared pointer because each engine receives this same object, not a copy.
    std::shared_ptr<LinkFiles::TLinkSettings> settings = std::make_shared<LinkFiles::TLinkSettings>();
    QList<StoredFile> stored;
    QMap<QString, QList<QByteArray>> realTime; // "<spec>/<key>"
    QMap<QString, Account> accounts;
    QList<QByteArray> placed;
    // Answers are taken from the front, one per Vote, by whichever NV-Link component calls first.
    QList<TFakeVoteAnswer> queued;
    QString lastPin;
    QStringList calls;
    bool jvInstalled = true;
    bool nvInstalled = true;
};

namespace {

using State = TFakeLink::State;

// Adds CR LF only where it is not there yet: "RA" becomes four bytes, "RA\r\n" stays as it is, and
// a record ending in LF alone still gets both.
QList<QByteArray> WithLineEnds(const QList<QByteArray> &records) {
    QList<QByteArray> out;
    for (const QByteArray &r : records)
        out.append(r.endsWith("\r\n") ? r : r + "\r\n");
    return out;
}

// Counts bytes, line ends included, so callers pass records that have already been through
// WithLineEnds.
qint64 SizeOf(const QList<QByteArray> &records) {
    qint64 size = 0;
    for (const QByteArray &r : records)
        size += r.size();
    return size;
}

class TFakeSource : public TLinkSource {
public:
    explicit TFakeSource(std::shared_ptr<State> state) : state_(std::move(state)) {}

    QList<TLinkFile> StoredFiles(const QString &spec) override {
        QList<TLinkFile> files;
        for (const auto &f : state_->stored) {
            if (f.spec == spec)
                files.append(f.file);
        }
        return files;
    }

    std::optional<TLinkFile> RealTimeFile(const QString &spec, const QString &key) override {
        // An unknown request gives nothing, whereas one added with an empty record list gives a
        // file of size 0.
        const auto it = state_->realTime.constFind(spec + QLatin1Char('/') + key);
        if (it == state_->realTime.constEnd())
            return std::nullopt;
        // Marked local, since real-time data has no download to wait for.
        return TLinkFile{key + QStringLiteral(".txt"), QString(), SizeOf(*it), true};
    }

    std::optional<QList<QByteArray>> Records(const QString &spec, const QString &key, const TLinkFile &file) override {
        // A key means a real-time session, where the key alone picks the records and the file
        // argument is ignored. Without one, the file is looked up by specification and name, and
        // the first match decides.
        if (!key.isEmpty()) {
            const auto it = state_->realTime.constFind(spec + QLatin1Char('/') + key);
            if (it == state_->realTime.constEnd())
                return std::nullopt;
            return *it;
        }
        for (const auto &f : state_->stored) {
            if (f.spec == spec && f.file.name == file.name)
                return f.unreadable ? std::nullopt : std::optional<QList<QByteArray>>(f.records);
        }
        return std::nullopt;
    }

    // Writes to the shared state, so the file counts as local in later opens too, also those of
    // other components of this fake.
    void MarkDownloaded(const QString &spec, const TLinkFile &file) override {
        for (auto &f : state_->stored) {
            if (f.spec == spec && f.file.name == file.name)
                f.file.local = true;
        }
    }

    QByteArray SilksPicture(const QByteArray &colour) override { return LinkFiles::MakeSilksBitmap(colour); }
    QString Describe() const override { return QStringLiteral("(test fake)"); }

private:
    std::shared_ptr<State> state_;
};

class TFakeStore : public TRakutenStore {
public:
    explicit TFakeStore(std::shared_ptr<State> state) : state_(std::move(state)) {}

    bool CheckPassword(const QString &userId, const QString &password) override {
        const auto it = state_->accounts.constFind(userId);
        // An unknown user is refused just like a wrong password; the iterator has to be tested
        // before it is used.
        return it != state_->accounts.constEnd() && RakutenSecretMatches(it->password, password);
    }
    bool CheckPin(const QString &userId, const QString &pin) override {
        const auto it = state_->accounts.constFind(userId);
        return it != state_->accounts.constEnd() && RakutenSecretMatches(it->pin, pin);
    }
    // An unknown user gets a default balance and no account is created by asking.
    TRakutenBalance Balance(const QString &userId) override { return state_->accounts.value(userId).balance; }
    bool SaveBalance(const QString &userId, const TRakutenBalance &balance) override {
        state_->accounts[userId].balance = balance;
        return true;
    }
    // The user id is ignored: lines of all accounts end up in one list, in the order they were
    // placed.
    bool AppendVotes(const QString &, const QList<QByteArray> &lines) override {
        state_->placed += lines;
        return true;
    }

private:
    std::shared_ptr<State> state_;
};

std::unique_ptr<TLinkEngine> MakeEngine(const std::shared_ptr<State> &state, const QString &prefix) {
    auto engine = std::make_unique<TLinkEngine>(prefix, state->settings, std::make_unique<TFakeSource>(state));
    // The observer holds the state weakly and does not keep it alive by itself; the engine's
    // source is what holds it strongly.
    std::weak_ptr<State> weak = state;
    engine->SetCallObserver([weak](const QString &call) {
        if (const auto s = weak.lock())
            s->calls << call;
    });
    return engine;
}

// NV-Link with queued vote answers and the last PIN kept for the test.
class TFakeNVLink : public TEngineNVLink {
public:
    // The engine and the simulation are two separate objects joined only by the state, so a login,
    // its balance and its placed lines concern the same accounts.
    TFakeNVLink(const std::shared_ptr<State> &state)
        : TEngineNVLink(MakeEngine(state, QStringLiteral("NV")),
                        std::make_unique<TRakutenSim>(std::make_unique<TFakeStore>(state))),
          state_(state) {}

    int Vote(const QString &pin, const QString &betText, int flag, int &amount, int &count, int &limit,
             QString &marks) override {
        // Stored before the branch, so that LastPin() is right for queued and simulated votes
        // alike.
        state_->lastPin = pin;
        if (state_->queued.isEmpty())
            return TEngineNVLink::Vote(pin, betText, flag, amount, count, limit, marks);
        const TFakeVoteAnswer answer = state_->queued.takeFirst();
        // A queued answer bypasses the engine and its observer, so the call is logged here by
        // hand. With 90 characters to a line, a text of 180 gives "Vote(2 lines)"; the division
        // drops an incomplete last line.
        state_->calls << QStringLiteral("Vote(%1 lines)").arg(betText.size() / 90);
        amount = answer.amount;
        count = answer.count;
        limit = answer.limit;
        marks = answer.marks;
        return answer.code;
    }

private:
    std::shared_ptr<State> state_;
};

// Fills only what picks the call; the caller then sets either a code to answer or the flag to
// throw.
LinkFiles::TFaultRule Rule(const QString &operation, int nth, const QString &filter) {
    LinkFiles::TFaultRule rule;
    rule.operation = operation;
    rule.nth = nth;
    rule.filter = filter;
    return rule;
}

} // namespace

TFakeLink::TFakeLink() : state_(std::make_shared<State>()) {}

TFakeLink::~TFakeLink() {
    // Leaves the factory alone if this fake never installed one.
    if (installed_)
        DataLink::SetComponentFactory(nullptr);
}

void TFakeLink::AddFile(const QString &spec, const QString &stamp, const QString &name,
                        const QList<QByteArray> &records, bool local) {
    State::StoredFile f;
    f.spec = spec;
    // The line ends must be added before the size is taken below, or the listed size would fall
    // short of the records served.
    f.records = WithLineEnds(records);
    // Stamp "20240601120000" and name "KS" give "20240601120000_KS.txt", the full name that
    // SetUnreadable expects.
    f.file = TLinkFile{stamp + QLatin1Char('_') + name + QStringLiteral(".txt"), stamp, SizeOf(f.records), local};
    state_->stored.append(f);
}

void TFakeLink::AddRealTime(const QString &spec, const QString &key, const QList<QByteArray> &records) {
    // A second call with the same specification and key replaces the earlier records.
    state_->realTime.insert(spec + QLatin1Char('/') + key, WithLineEnds(records));
}

void TFakeLink::SetUnreadable(const QString &fileName) {
    for (auto &f : state_->stored) {
        if (f.file.name == fileName)
            f.unreadable = true;
    }
}

void TFakeLink::SetDownloadStep(int step) { state_->settings->downloadStep = step; }
void TFakeLink::SetVersion(const QString &version) { state_->settings->version = version; }

void TFakeLink::Answer(const QString &operation, int code, int nth, const QString &filter) {
    LinkFiles::TFaultRule rule = Rule(operation, nth, filter);
    rule.code = code;
    // Appended at the end, and the first matching rule wins, so a narrow rule has to be added
    // before a general one.
    state_->settings->faults.append(rule);
}

void TFakeLink::Answers(const QString &operation, const QList<int> &codes, const QString &filter) {
    // Codes {0, 1} become a rule for call 1 answering 0 and a rule for call 2 answering 1; call 3
    // matches neither.
    for (int i = 0; i < codes.size(); ++i)
        Answer(operation, codes.at(i), i + 1, filter);
}

void TFakeLink::ThrowAt(const QString &operation, int nth, const QString &filter) {
    LinkFiles::TFaultRule rule = Rule(operation, nth, filter);
    rule.raise = true;
    state_->settings->faults.append(rule);
}

void TFakeLink::AddAccount(const QString &userId, const QString &password, const QString &pin, qint64 limit,
                           qint64 count, qint64 deposit) {
    State::Account account;
    account.password = password;
    account.pin = pin;
    account.balance = TRakutenBalance{limit, count, deposit};
    // Adding an id again replaces the whole account, its current balance included.
    state_->accounts.insert(userId, account);
}

TRakutenBalance TFakeLink::Balance(const QString &userId) const { return state_->accounts.value(userId).balance; }
void TFakeLink::QueueVote(const TFakeVoteAnswer &answer) { state_->queued.append(answer); }
QList<QByteArray> TFakeLink::Placed() const { return state_->placed; }
QString TFakeLink::LastPin() const { return state_->lastPin; }

QStringList TFakeLink::Calls() const { return state_->calls; }

int TFakeLink::CallCount(const QString &operation) const {
    int n = 0;
    for (const QString &call : state_->calls) {
        // The bracket makes the name match in full: "Vote" counts "Vote(2 lines)", but "Log" does
        // not count "Login(id)".
        if (call.startsWith(operation + QLatin1Char('(')))
            ++n;
    }
    return n;
}

void TFakeLink::ClearCalls() { state_->calls.clear(); }

// Creates the component even when SetInstalled has switched it off; only the factory looks at that
// setting.
std::unique_ptr<TJVLink> TFakeLink::CreateJVLink() {
    return std::make_unique<TEngineJVLink>(MakeEngine(state_, QStringLiteral("JV")));
}

std::unique_ptr<TNVLink> TFakeLink::CreateNVLink() { return std::make_unique<TFakeNVLink>(state_); }

void TFakeLink::InstallAsFactory() {
    std::weak_ptr<State> weak = state_;
    installed_ = true;
    // The factory holds the state weakly, so it does not keep a destroyed fake's data alive; it
    // then returns null. The installed flags are read at each creation, so SetInstalled also works
    // after this call.
    DataLink::SetComponentFactory([weak](const QString &progId) -> std::unique_ptr<TLinkComponent> {
        const auto state = weak.lock();
        if (!state)
            return nullptr;
        if (progId == QLatin1String(DataLink::kJVLinkProgId) && state->jvInstalled)
            return std::make_unique<TEngineJVLink>(MakeEngine(state, QStringLiteral("JV")));
        if (progId == QLatin1String(DataLink::kNVLinkProgId) && state->nvInstalled)
            return std::make_unique<TFakeNVLink>(state);
        // Reached for an unknown id as well as for a component set as not installed.
        return nullptr;
    });
}

void TFakeLink::SetInstalled(bool jvLink, bool nvLink) {
    state_->jvInstalled = jvLink;
    state_->nvInstalled = nvLink;
}

TDepositWindowOk::TDepositWindowOk(const QString &pin) {
    // The PIN is copied into the hook. The amount goes back as text, so a proposed 5000 is
    // answered as "5000", and the filled optional stands for OK.
    DataLink::SetDepositDialogHook([pin](const TRakutenDepositRequest &request) {
        return std::optional<TRakutenDepositAnswer>({QString::number(request.proposed), pin});
    });
}

// Clears the hook and does not bring back an earlier one, so two of these objects should not
// overlap.
TDepositWindowOk::~TDepositWindowOk() { DataLink::SetDepositDialogHook(nullptr); }

} // namespace TestSupport
