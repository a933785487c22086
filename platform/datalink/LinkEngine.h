#pragma once
// The protocol of a data component, shared by the file-backed stand-in and the test fake:
// initialisation, stored and real-time sessions, downloads, reads, skips, the call-order
// codes and the fault script. Where the files come from is a TLinkSource.
#include <QByteArray>
#include <QList>
#include <QString>
#include <functional>
#include <memory>
#include <optional>

#include "platform/datalink/LinkFiles.h"

// One component file as an open sees it.
struct TLinkFile {
    QString name;      // "<stamp>_<name>.txt" or "<key>.txt"
    QString stamp;     // 14 digits (empty for real-time files)
    qint64 size = 0;   // bytes
    bool local = true; // false: counts as a download
};

// Where the files and pictures come from.
class TLinkSource {
public:
    virtual ~TLinkSource() = default;
    // The files of a stored-data specification (any order; the engine selects and sorts).
    virtual QList<TLinkFile> StoredFiles(const QString &spec) = 0;
    // The file of a real-time request, or nullopt when there is none.
    virtual std::optional<TLinkFile> RealTimeFile(const QString &spec, const QString &key) = 0;
    // The records of a file (each ending in CR LF); nullopt when it cannot be read.
    virtual std::optional<QList<QByteArray>> Records(const QString &spec, const QString &key,
                                                     const TLinkFile &file) = 0;
    // A download of a stored file completed.
    virtual void MarkDownloaded(const QString &spec, const TLinkFile &file) = 0;
    // The picture of a non-empty colour text.
    virtual QByteArray SilksPicture(const QByteArray &colour) = 0;
    // Shown by the property dialog.
    virtual QString Describe() const = 0;
};

class TLinkEngine {
public:
    // prefix: "JV" or "NV" (names of the operations in the fault script). The settings may
    // be shared (the test fake scripts several components at once).
    TLinkEngine(const QString &prefix, std::shared_ptr<LinkFiles::TLinkSettings> settings,
                std::unique_ptr<TLinkSource> source);
    ~TLinkEngine();
    TLinkEngine(const TLinkEngine &) = delete;
    TLinkEngine &operator=(const TLinkEngine &) = delete;

    int Init(const QString &sid);
    int Open(const QString &spec, const QString &fromTime, int option, int &readCount, int &downloadCount,
             QString &lastFileTimestamp);
    int QueryDownloadedCount();
    int Read(QByteArray &buff, int &size, QString &fileName);
    int SkipFile();
    int RTOpen(const QString &spec, const QString &key);
    int Close();
    int ShowPropertyDialog(const QString &progId);
    int SaveFukuBitmap(const QByteArray &colour, const QString &path);

    QString ComponentVersion() const { return settings_->version; }
    qint64 TotalDataSize() const { return totalSize_; }
    qint64 FileDataSize() const { return fileSize_; }
    qintptr OwnerWindowHandle() const { return owner_; }
    void SetOwnerWindowHandle(qintptr handle) { owner_ = handle; }

    // Every operation calls this first: it reports the call to the observer as
    // "<operation>(<arguments>)" (arguments never hold a secret), then consults the fault
    // script with the filter value(s) of this call. Result: the scripted code, or nullopt to
    // do the work. Throws LinkError when the script says so.
    std::optional<int> Fault(const QString &operation, const QStringList &filters,
                             const QStringList &arguments = {});
    // The same for an operation within the open session (filter: its spec or key).
    std::optional<int> SessionFault(const QString &operation);

    using CallObserver = std::function<void(const QString &call)>;
    void SetCallObserver(CallObserver observer) { observer_ = std::move(observer); }

    const QString &Prefix() const { return prefix_; }
    LinkFiles::TLinkSettings &Settings() { return *settings_; }
    TLinkSource &Source() { return *source_; }

private:
    enum class Session { None, Stored, RealTime };
    void ResetSession();
    // The call-order or specification code that refuses an open, or nullopt.
    std::optional<int> OpenRefusal(const QString &spec) const;
    // The call-order code that refuses a call inside a session, or nullopt.
    std::optional<int> SessionRefusal() const;
    bool FileIsHere(int index) const;
    void AdvanceDownloads(int upTo);

    QString prefix_;
    std::shared_ptr<LinkFiles::TLinkSettings> settings_;
    std::unique_ptr<TLinkSource> source_;
    CallObserver observer_;
    bool initialised_ = false;
    Session session_ = Session::None;
    QString spec_;
    QString key_;
    QList<TLinkFile> files_;
    QList<int> downloads_; // indexes into files_ of the files to download, in order
    int downloaded_ = 0;   // how many of downloads_ are done
    int file_ = 0;         // current file
    int record_ = 0;       // next record of the current file
    std::optional<QList<QByteArray>> records_; // records of the current file, loaded lazily
    qint64 totalSize_ = 0;
    qint64 fileSize_ = 0;
    qintptr owner_ = 0;
};
