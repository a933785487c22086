#pragma once
// The options dialog "環境設定": the milestone count, the eight race-card filter thresholds
// and the voice of the program's messages. It copies between its controls and Config;
// OK validates the count, stores, saves the settings file and asks for a recount of the
// milestones when the count changed.
#include <QDialog>
#include <QString>
#include <array>

class QButtonGroup;
class QCheckBox;
class QGroupBox;
class QLabel;
class QLineEdit;
class QPushButton;
class TConfig;

namespace OptionSetting {

constexpr int kFilterCount = 8;

// The count edit's text as a count: non-numeric or empty reads 0.
int ParseCount(const QString &text);
bool IsCountValid(int count); // 1 to 9

// Keys that pass the count edit (digits) and the threshold edits (digits and ".");
// backspace passes both.
bool CountKeyAllowed(QChar c);
bool ThresholdKeyAllowed(QChar c);

// The captions of one voice (0 plain, 1 dog, 2 cat; anything else counts as plain).
struct TVoiceCaptions {
    QString CountDown;
    QString GroupKS;
    QString GroupCH;
    QString ExplainType;
    std::array<QString, kFilterCount> Checks; // KS rows then CH rows
};
TVoiceCaptions VoiceCaptions(int voice);

// What the dialog shows and stores: the count as typed, the eight check states and
// threshold texts (KS this year win, place, career win, place, then the same for CH) and
// the voice.
struct TOptionValues {
    QString Count;
    std::array<bool, kFilterCount> Checked{};
    std::array<QString, kFilterCount> Thresholds;
    int Voice = 0;
};
TOptionValues ReadOptions(const TConfig &config);
// Stores values (count already validated) into config; sets RecountRequired when the
// count differs from the current MemoryWinCount.
void StoreOptions(const TOptionValues &values, int count, TConfig &config);

} // namespace OptionSetting

class TfrmOptionSetting : public QDialog {
    Q_OBJECT
public:
    explicit TfrmOptionSetting(QWidget *parent = nullptr);

protected:
    void showEvent(QShowEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void FormShow();
    void SetVoice(int voice);
    void Button1Click();
    OptionSetting::TOptionValues Values() const;

    QLineEdit *edtMemoryWinCount_ = nullptr;
    QLabel *lblCountDown_ = nullptr;
    QGroupBox *grbSeisekiKS_ = nullptr;
    QGroupBox *grbSeisekiCH_ = nullptr;
    QGroupBox *radExplainType_ = nullptr;
    QButtonGroup *explainButtons_ = nullptr;
    std::array<QCheckBox *, OptionSetting::kFilterCount> checks_{};
    std::array<QLineEdit *, OptionSetting::kFilterCount> edits_{};
    QPushButton *Button1_ = nullptr;
    QPushButton *Button2_ = nullptr;
};
