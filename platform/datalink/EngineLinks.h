/*
 * Declares two thin adapters that own an engine and forward the component interface to it. They
 * hold no protocol state of their own, so session, download and read positions live in the engine
 * and are lost with the adapter. Which data they serve is decided by whoever builds the engine and
 * hands it over. The accessors for the owned objects let the builder still reach them after the
 * move.
 */
#pragma once
// TJVLink and TNVLink over a TLinkEngine (and, for NV-Link, the Rakuten simulation). The
// file-backed stand-in and the test fake are both these classes with different sources.
#include <memory>

#include "platform/datalink/JVLink.h"
#include "platform/datalink/NVLink.h"

// Declarations are enough for unique_ptr members as long as the destructors are defined where the
// types are complete. Making a destructor inline here would break users that include only this
// header.
class TLinkEngine;
class TRakutenSim;

class TEngineJVLink : public TJVLink {
public:
    explicit TEngineJVLink(std::unique_ptr<TLinkEngine> engine);
    ~TEngineJVLink() override;

    int JVInit(const QString &sid) override;
    int JVOpen(const QString &dataSpec, const QString &fromTime, int option, int &readCount, int &downloadCount,
               QString &lastFileTimestamp) override;
    int QueryDownloadedCount() override;
    int JVRead(QByteArray &buff, int &size, QString &fileName) override;
    int SkipFile() override;
    int JVRTOpen(const QString &dataSpec, const QString &key) override;
    int JVClose() override;
    int ShowPropertyDialog() override;
    int SaveFukuBitmap(const QByteArray &colour, const QString &path) override;
    QString ComponentVersion() const override;
    qint64 TotalDataSize() const override;
    qint64 FileDataSize() const override;
    qintptr OwnerWindowHandle() const override;
    void SetOwnerWindowHandle(qintptr handle) override;

    // The reference is valid only while this object lives, and the engine is dereferenced without
    // a test for null.
    TLinkEngine &Engine() { return *engine_; }

private:
    std::unique_ptr<TLinkEngine> engine_;
};

// Combines two independent parts: the engine for data sessions and the simulation for login, votes
// and deposits. Closing or initialising a data session does not touch the simulation.
class TEngineNVLink : public TNVLink {
public:
    TEngineNVLink(std::unique_ptr<TLinkEngine> engine, std::unique_ptr<TRakutenSim> rakuten);
    ~TEngineNVLink() override;

    int NVInit(const QString &sid) override;
    int NVOpen(const QString &dataSpec, const QString &fromTime, int option, int &readCount, int &downloadCount,
               QString &lastFileTimestamp) override;
    int QueryDownloadedCount() override;
    int NVRead(QByteArray &buff, int &size, QString &fileName) override;
    int SkipFile() override;
    int NVRTOpen(const QString &dataSpec, const QString &key) override;
    int NVClose() override;
    int ShowPropertyDialog() override;
    int SaveFukuBitmap(const QByteArray &colour, const QString &path) override;
    QString ComponentVersion() const override;
    qint64 TotalDataSize() const override;
    qint64 FileDataSize() const override;
    qintptr OwnerWindowHandle() const override;
    void SetOwnerWindowHandle(qintptr handle) override;

    int Login(const QString &userId, const QString &password) override;
    int Logout() override;
    int Vote(const QString &pin, const QString &betText, int flag, int &amount, int &count, int &limit,
             QString &marks) override;
    int Deposit() override;

    TLinkEngine &Engine() { return *engine_; }
    TRakutenSim &Rakuten() { return *rakuten_; }

private:
    std::unique_ptr<TLinkEngine> engine_;
    // Declared after engine_, so it is destroyed first.
    std::unique_ptr<TRakutenSim> rakuten_;
};
