/*
 * Checks how the progress window chooses its texts and gauges from the global configuration, and
 * how import progress reaches it. The window takes its state from Config on construction, so each
 * test sets the flags before creating the form. The form registers itself in the global
 * frmProgress and clears it on destruction. It also has to be detached from frmJVLink, which
 * outlives it in the last test. The windows are never shown; the tests read the child widgets
 * directly.
 */
#include <gtest/gtest.h>

#include <QGroupBox>
#include <QLabel>
#include <QProgressBar>
#include <QTemporaryDir>

#include "data/ClassConfig.h"
#include "data/FormJVLink.h"
#include "platform/datalink/JVLink.h"
#include "data/ClassRecordStore.h"
#include "data/ui/FormProgress.h"
#include "tests/platform/support/FakeLink.h"
#include "platform/AppPaths.h"

namespace {

class ProgressWindow : public ::testing::Test {
protected:
    void SetUp() override {
        // The application folder points into the temporary directory before TConfig is created, so
        // whatever is placed under it goes away with dir_.
        AppPaths::SetAppDir(dir_.path());
        Config = new TConfig();
    }
    void TearDown() override {
        delete Config;
        Config = nullptr;
    }
    QTemporaryDir dir_;
};

TEST_F(ProgressWindow, UsableJraDataLeavesTheJraGroupAsItIs) {
    Config->JVLinkInstalled = true;
    Config->JVDataUsable = true;
    TfrmProgress form;
    EXPECT_EQ(frmProgress, &form);
    // isHidden reports an explicit hide; isVisible would be false for every child of a window that
    // was never shown.
    EXPECT_FALSE(form.gaugeJRA->isHidden());
    EXPECT_EQ(form.lblJRAMasterDLValue->text(), QStringLiteral("状況"));
    EXPECT_EQ(form.lblJRARaceImportValue->text(), QStringLiteral("状況"));
}

TEST_F(ProgressWindow, NoJvLinkHidesTheJraGaugeAndSaysSo) {
    Config->JVLinkInstalled = false;
    TfrmProgress form;
    EXPECT_TRUE(form.gaugeJRA->isHidden());
    EXPECT_FALSE(form.gaugeNAR->isHidden());
    EXPECT_EQ(form.lblJRAMasterDLValue->text(), QStringLiteral("ダウンロードできる環境ではありません。"));
    EXPECT_EQ(form.lblJRARaceImportValue->text(), QStringLiteral("JV-Linkがインストールされていません。"));
}

TEST_F(ProgressWindow, FailedTrialOpenShowsTheComponentsText) {
    Config->JVLinkInstalled = true;
    Config->JVDataUsable = false;
    Config->JVErrorMessage = QStringLiteral("メンテナンス中");
    TfrmProgress form;
    EXPECT_TRUE(form.gaugeJRA->isHidden());
    EXPECT_EQ(form.lblJRARaceImportValue->text(), QStringLiteral("メンテナンス中"));
}

TEST_F(ProgressWindow, GaugeKindOneIsJraAnyOtherIsLocal) {
    Config->JVLinkInstalled = true;
    Config->JVDataUsable = true;
    {
        TfrmProgress form;
        form.SetGaugeMax(10, 1);
        form.SetGaugeProgress(4, 1);
        form.SetGaugeMax(20, 2);
        form.SetGaugeProgress(7, 2);
        EXPECT_EQ(form.gaugeJRA->maximum(), 10);
        EXPECT_EQ(form.gaugeJRA->value(), 4);
        EXPECT_EQ(form.gaugeNAR->maximum(), 20);
        EXPECT_EQ(form.gaugeNAR->value(), 7);
    }
    EXPECT_EQ(frmProgress, nullptr);
}

TEST_F(ProgressWindow, ImportsReportIntoTheirServicesPartsUntilTheWindowGoes) {
    Config->JVLinkInstalled = true;
    Config->JVDataUsable = true;
    TestSupport::TFakeLink fake;
    TRecordStore store(dir_.path() + QStringLiteral("/db"));
    frmJVLink = new TfrmJVLink(store, nullptr, fake.CreateJVLink());
    {
        TfrmProgress form;
        TImportProgress &progress = form;
        frmJVLink->SetProgress(&form);
        // Here the first argument picks the service: false is JRA and true is local, unlike the
        // numeric kind of the form's own SetGaugeMax, where 1 is JRA.
        progress.SetMasterText(false, QStringLiteral("ダウンロード終了"));
        progress.SetRaceText(true, QStringLiteral("データの取得中"));
        progress.SetGaugeMax(true, 30);
        progress.SetGauge(true, 12);
        EXPECT_EQ(form.lblJRAMasterDLValue->text(), QStringLiteral("ダウンロード終了"));
        EXPECT_EQ(form.lblNARRaceImportValue->text(), QStringLiteral("データの取得中"));
        EXPECT_EQ(form.lblJRARaceImportValue->text(), QStringLiteral("状況"));
        EXPECT_EQ(form.gaugeNAR->maximum(), 30);
        EXPECT_EQ(form.gaugeNAR->value(), 12);
    }
    EXPECT_EQ(frmJVLink->Progress(), nullptr) << "a freed window must not stay the import's progress";
    // Deleted by hand while the store and the fake link it was built on still exist.
    delete frmJVLink;
    EXPECT_EQ(frmJVLink, nullptr);
}

} // namespace
