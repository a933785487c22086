/*
 * Presents one root folder as the engine's source of records and pictures. Only the path is kept,
 * so instances on the same root share the download list on disk.
 */
#pragma once
// The files of a stand-in's root folder (layout: LinkFiles.h) as a TLinkSource.
#include "platform/datalink/LinkEngine.h"

class TFileLinkSource : public TLinkSource {
public:
    explicit TFileLinkSource(const QString &root);

    QList<TLinkFile> StoredFiles(const QString &spec) override;
    std::optional<TLinkFile> RealTimeFile(const QString &spec, const QString &key) override;
    std::optional<QList<QByteArray>> Records(const QString &spec, const QString &key, const TLinkFile &file) override;
    void MarkDownloaded(const QString &spec, const TLinkFile &file) override;
    QByteArray SilksPicture(const QByteArray &colour) override;
    QString Describe() const override { return root_; }

private:
    // Prefix of every path built by this class, and the text that Describe() returns.
    QString root_;
};
