#include "data/ClassConfig.h"

#include <QFile>
#include <QLocale>

#include "data/ClassErrorLog.h"
#include "platform/AppPaths.h"
#include "platform/Clock.h"

TConfig *Config = nullptr;

namespace {
const QString kStampFormat = QStringLiteral("yyyyMMddHHmmss");
} // namespace

TConfig::TConfig() {
    AppDir = AppPaths::AppDir();
    DbDir = AppDir + QStringLiteral("/db/");
    TolvaSettingFile = AppDir + QStringLiteral("/tolvasetting.ini");
    DefaultLatestDate = QLocale::c().toString(Clock::Now().addMonths(-1), kStampFormat);
}

TConfig::~TConfig() = default;

QString TConfig::IniFileName() const { return AppDir + QStringLiteral("/Hanarei.ini"); }

void TConfig::Load() {}
bool TConfig::Save() { return true; }
void TConfig::LoadIpatCode() {}
void TConfig::LoadRakutenCode() {}
bool TConfig::IsIpatCodeChanged() { return false; }
bool TConfig::IsRakutenCodeChanged() const { return false; }
void TConfig::UpdateNARLatest(int, int, int) {}
QString TConfig::GetJVLastTimestamp(const QString &) const { return {}; }
void TConfig::SetJVLastTimestamp(const QString &, const QString &) {}
QString TConfig::GetNVLastTimestamp(const QString &) const { return {}; }
void TConfig::SetNVLastTimestamp(const QString &, const QString &) {}

int TConfig::GetWakuFontColor(int frame) const {
    const bool white[8] = {WakuFontWhite1, WakuFontWhite2, WakuFontWhite3, WakuFontWhite4,
                           WakuFontWhite5, WakuFontWhite6, WakuFontWhite7, WakuFontWhite8};
    if (frame < 1 || frame > 8)
        throw std::out_of_range("frame number out of range");
    return white[frame - 1] ? 0xFFFFFF : 0;
}

int TConfig::GetWakuColor(int frame) const {
    const int colour[8] = {WakuColor1, WakuColor2, WakuColor3, WakuColor4,
                           WakuColor5, WakuColor6, WakuColor7, WakuColor8};
    if (frame < 1 || frame > 8)
        throw std::out_of_range("frame number out of range");
    return colour[frame - 1];
}

int TConfig::LogKeepDays() const { return LogHozonKikan < 1 ? 1 : LogHozonKikan; }
int TConfig::SokuhoKeepDays() const { return SokuhoDataHozonKikan < 1 ? 1 : SokuhoDataHozonKikan; }

QStringList TConfig::ReadAccountValue(const QString &, QString *) { return {}; }
bool TConfig::WriteAccountValue(const QString &, const QStringList &, QString *) { return false; }

QList<TConfigProblem> TConfig::TakeProblems() {
    QList<TConfigProblem> out;
    out.swap(problems_);
    return out;
}

void TConfig::Complain(const QString &message, const QString &detail) {
    if (ErrorLog)
        ErrorLog->WriteErrorNoDialog(-900, QStringLiteral("設定ファイル読込"), message, detail);
    else
        problems_ << TConfigProblem{message, detail};
}

bool TConfig::ReadSlotItems(const QString &, int, QStringList &) { return false; }
