/*
 * Puts the program's option settings on a modal-style form and writes them back to the shared
 * Config object. The free functions hold the rules without any widget: which keys and counts are
 * accepted, the captions for each speaking voice, and the copying between a TConfig and a
 * TOptionValues. The dialog class moves a TOptionValues to and from its controls: showing it runs
 * FormShow, which reads Config, and OK runs Button1Click, which checks, stores and saves. Config
 * has to exist before the dialog is shown, because it is dereferenced without a check. Until OK
 * passes the count check, edits live only in the controls, so Cancel leaves the settings
 * untouched.
 */
#include "desk/app/FormOptionSetting.h"

#include <QButtonGroup>
#include <QCheckBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QPushButton>
#include <QRadioButton>
#include <QVBoxLayout>

#include "data/ClassConfig.h"
#include "data/ClassErrorLog.h"
#include "platform/Registry.h"
#include "platform/ui/Dialogs.h"
#include "platform/ui/RightEdit.h"

namespace OptionSetting {

namespace {

// The settings behind the eight filter rows, in row order.
constexpr std::array<bool TConfig::*, kFilterCount> kCheckKeys = {
    &TConfig::SeisekiKSHonShoritsuCheck, &TConfig::SeisekiKSHonFukuritsuCheck,
    &TConfig::SeisekiKSRuiShoritsuCheck, &TConfig::SeisekiKSRuiFukuritsuCheck,
    &TConfig::SeisekiCHHonShoritsuCheck, &TConfig::SeisekiCHHonFukuritsuCheck,
    &TConfig::SeisekiCHRuiShoritsuCheck, &TConfig::SeisekiCHRuiFukuritsuCheck,
};
// Must keep the row order of kCheckKeys: one index picks the setting, the caption, the object
// name, the check box and the edit. Rows 0 to 3 are the jockey's and rows 4 to 7 the trainer's, a
// split the constructor relies on when it fills its two group boxes.
constexpr std::array<QString TConfig::*, kFilterCount> kThresholdKeys = {
    &TConfig::SeisekiKSHonShoritsu, &TConfig::SeisekiKSHonFukuritsu,
    &TConfig::SeisekiKSRuiShoritsu, &TConfig::SeisekiKSRuiFukuritsu,
    &TConfig::SeisekiCHHonShoritsu, &TConfig::SeisekiCHHonFukuritsu,
    &TConfig::SeisekiCHRuiShoritsu, &TConfig::SeisekiCHRuiFukuritsu,
};
// Object-name stems of the rows ("chk" / "edt" + stem).
const char *const kRowNames[kFilterCount] = {
    "SeisekiKSHonShoritsu", "SeisekiKSHonFukuritsu", "SeisekiKSRuiShoritsu", "SeisekiKSRuiFukuritsu",
    "SeisekiCHHonShoritsu", "SeisekiCHHonFukuritsu", "SeisekiCHRuiShoritsu", "SeisekiCHRuiFukuritsu",
};
const char *const kCheckBases[kFilterCount] = {
    "騎手の本年勝率で絞り込む",   "騎手の本年複率で絞り込む",   "騎手の通算勝率で絞り込む",   "騎手の通算複率で絞り込む",
    "調教師の本年勝率で絞り込む", "調教師の本年複率で絞り込む", "調教師の通算勝率で絞り込む", "調教師の通算複率で絞り込む",
};

const char kCaption[] = "環境設定";
const char kCountError[] = "記念勝利のカウントは１～９の値を設定してください。";
const char kRegistryRoutine[] = "オプション設定 - 認証IDレジストリ登録";

} // namespace

// Text that is not a whole number, is empty or overflows an int gives 0, which IsCountValid then
// refuses, so callers need no separate error path. " 5 " gives 5, "x" gives 0.
int ParseCount(const QString &text) {
    bool ok = false;
    const int n = text.trimmed().toInt(&ok);
    return ok ? n : 0;
}

bool IsCountValid(int count) { return count >= 1 && count <= 9; }

// Compares with the ASCII digits, so full-width digits are refused. "0" may be typed although it
// is no valid count; IsCountValid catches it on OK.
bool CountKeyAllowed(QChar c) { return (c >= u'0' && c <= u'9') || c == u'\b'; }

bool ThresholdKeyAllowed(QChar c) { return CountKeyAllowed(c) || c == u'.'; }

// Builds each caption from a fixed stem and the voice's ending. Voice 1, for example, turns the
// first row's stem 騎手の本年勝率で絞り込む into the same text followed by わん, while voice 0 adds nothing.
TVoiceCaptions VoiceCaptions(int voice) {
    static const char *const kEnding[3][4] = {
        {"勝前からカウントする。（１～９を入力してください）", "（複率は３着内率です）",
         "（主にメッセージエリアの説明の仕方が変更になります）", ""},
        {"勝前からカウントするわん♪（１～９を入力してくださいわん）", "（複率は３着内率だわん）",
         "（主にメッセージエリアの説明の仕方が変更になるわん♪）", "わん"},
        {"勝前からカウントするにゃん♪（１～９を入力してくださいにゃん）", "（複率は３着内率にゃ）",
         "（主にメッセージエリアの説明の仕方が変更になるにゃ♪）", "にゃ"},
    };
    // A voice outside 0 to 2 falls back to row 0, which keeps the table index in bounds.
    const auto &e = kEnding[(voice >= 0 && voice <= 2) ? voice : 0];
    TVoiceCaptions out;
    out.CountDown = QString::fromUtf8(e[0]);
    out.GroupKS = QStringLiteral("出馬表のチェックを騎手成績で絞り込む設定　") + QString::fromUtf8(e[1]);
    out.GroupCH = QStringLiteral("出馬表のチェックを調教師成績で絞り込む設定　") + QString::fromUtf8(e[1]);
    out.ExplainType = QString::fromUtf8(e[2]);
    for (int i = 0; i < kFilterCount; ++i)
        out.Checks[i] = QString::fromUtf8(kCheckBases[i]) + QString::fromUtf8(e[3]);
    return out;
}

// Thresholds stay text in both directions, so what the user typed comes back unchanged and no
// number is parsed here.
TOptionValues ReadOptions(const TConfig &config) {
    TOptionValues v;
    v.Count = QString::number(config.MemoryWinCount);
    for (int i = 0; i < kFilterCount; ++i) {
        v.Checked[i] = config.*kCheckKeys[i];
        v.Thresholds[i] = config.*kThresholdKeys[i];
    }
    v.Voice = config.ExplainTypeItemIndex;
    return v;
}

// Expects a count that has already passed IsCountValid; values.Count, the raw text, is ignored
// here.
void StoreOptions(const TOptionValues &values, int count, TConfig &config) {
    // The comparison has to come before the assignment below, or a change could never be seen. The
    // flag is only raised here, never lowered; FormShow clears it.
    if (count != config.MemoryWinCount)
        config.RecountRequired = true;
    config.MemoryWinCount = count;
    for (int i = 0; i < kFilterCount; ++i) {
        config.*kCheckKeys[i] = values.Checked[i];
        config.*kThresholdKeys[i] = values.Thresholds[i];
    }
    config.ExplainTypeItemIndex = values.Voice;
}

} // namespace OptionSetting

using namespace OptionSetting;

TfrmOptionSetting::TfrmOptionSetting(QWidget *parent) : QDialog(parent) {
    setObjectName(QStringLiteral("frmOptionSetting"));
    setWindowTitle(QString::fromUtf8(kCaption));
    resize(506, 568);

    auto *outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    auto *panel = new QWidget(this);
    panel->setObjectName(QStringLiteral("Panel1"));
    outer->addWidget(panel);
    auto *layout = new QVBoxLayout(panel);

    // Voice 0 only supplies the first texts; FormShow replaces them with those of the configured
    // voice.
    const TVoiceCaptions plain = VoiceCaptions(0);

    {
        auto *grb = new QGroupBox(QStringLiteral("本日の記念の表示設定"), panel);
        grb->setObjectName(QStringLiteral("grbMemory"));
        auto *row = new QHBoxLayout(grb);
        edtMemoryWinCount_ = new TRightEdit(grb);
        edtMemoryWinCount_->setObjectName(QStringLiteral("edtMemoryWinCount"));
        edtMemoryWinCount_->setMaxLength(1);
        edtMemoryWinCount_->setFixedWidth(40);
        edtMemoryWinCount_->installEventFilter(this);
        lblCountDown_ = new QLabel(plain.CountDown, grb);
        lblCountDown_->setObjectName(QStringLiteral("lblCountDown"));
        row->addWidget(edtMemoryWinCount_);
        row->addWidget(lblCountDown_, 1);
        layout->addWidget(grb);
    }

    for (int g = 0; g < 2; ++g) {
        auto *grb = new QGroupBox(g == 0 ? plain.GroupKS : plain.GroupCH, panel);
        grb->setObjectName(QString::fromLatin1(g == 0 ? "grbSeisekiKS" : "grbSeisekiCH"));
        (g == 0 ? grbSeisekiKS_ : grbSeisekiCH_) = grb;
        auto *grid = new QGridLayout(grb);
        for (int r = 0; r < 4; ++r) {
            // Turns group and line into the shared row index: g = 1, r = 2 gives 6, the trainer's
            // career win rate.
            const int i = g * 4 + r;
            auto *chk = new QCheckBox(plain.Checks[i], grb);
            chk->setObjectName(QStringLiteral("chk") + QString::fromLatin1(kRowNames[i]));
            auto *edt = new TRightEdit(grb);
            edt->setObjectName(QStringLiteral("edt") + QString::fromLatin1(kRowNames[i]));
            edt->setFixedWidth(60);
            edt->installEventFilter(this);
            grid->addWidget(chk, r, 0);
            grid->addWidget(edt, r, 1);
            grid->addWidget(new QLabel(QStringLiteral("％以上"), grb), r, 2);
            // Only a click changes the edit: filling the boxes on opening leaves them enabled.
            connect(chk, &QCheckBox::clicked, edt, [edt](bool on) { edt->setEnabled(on); });
            checks_[i] = chk;
            edits_[i] = edt;
        }
        grid->setColumnStretch(0, 1);
        layout->addWidget(grb);
    }

    radExplainType_ = new QGroupBox(QStringLiteral("説明タイプ（主にメッセージエリアの説明の仕方が変更になります）"), panel);
    radExplainType_->setObjectName(QStringLiteral("radExplainType"));
    explainButtons_ = new QButtonGroup(radExplainType_);
    auto *radios = new QHBoxLayout(radExplainType_);
    const char *const voices[3] = {"ヒト", "イヌ", "ネコ"};
    for (int v = 0; v < 3; ++v) {
        auto *b = new QRadioButton(QString::fromUtf8(voices[v]), radExplainType_);
        b->setObjectName(QStringLiteral("radExplainType%1").arg(v));
        // The button id is the voice number itself, so it serves directly as the index for
        // VoiceCaptions and as the stored setting.
        explainButtons_->addButton(b, v);
        radios->addWidget(b);
    }
    // idClicked fires on user clicks and not on setChecked, which is why FormShow calls SetVoice
    // itself.
    connect(explainButtons_, &QButtonGroup::idClicked, this, [this](int id) { SetVoice(id); });
    layout->addWidget(radExplainType_);
    layout->addStretch(1);

    auto *buttons = new QHBoxLayout;
    buttons->addStretch(1);
    Button1_ = new QPushButton(QStringLiteral("OK"), panel);
    Button1_->setObjectName(QStringLiteral("Button1"));
    Button1_->setDefault(true);
    Button2_ = new QPushButton(QStringLiteral("キャンセル"), panel);
    Button2_->setObjectName(QStringLiteral("Button2"));
    buttons->addWidget(Button1_);
    buttons->addWidget(Button2_);
    layout->addLayout(buttons);
    connect(Button1_, &QPushButton::clicked, this, [this] { Button1Click(); });
    connect(Button2_, &QPushButton::clicked, this, &QDialog::reject);
}

// Subtracting half the dialog's own size from the main window's centre gives the top-left corner:
// at the initial width of 506, rect().center() is 252 across, so a centre at x = 960 puts the left
// edge at 708. The controls are filled before the base class handles the event.
void TfrmOptionSetting::showEvent(QShowEvent *event) {
    // Centred on the main window.
    if (parentWidget())
        move(parentWidget()->window()->frameGeometry().center() - rect().center());
    FormShow();
    QDialog::showEvent(event);
}

void TfrmOptionSetting::FormShow() {
    // Cleared on opening, so after the dialog closes the flag tells whether this session changed
    // the count; it stays false after Cancel.
    Config->RecountRequired = false;
    const TOptionValues v = ReadOptions(*Config);
    edtMemoryWinCount_->setText(v.Count);
    for (int i = 0; i < kFilterCount; ++i) {
        checks_[i]->setChecked(v.Checked[i]);
        edits_[i]->setText(v.Thresholds[i]);
        // Undoes any disabling left by a click during an earlier showing of the same dialog.
        edits_[i]->setEnabled(true);
    }
    // Limited to the three existing ids, since button() returns null for an unknown one and the
    // next line would dereference it.
    const int voice = (v.Voice >= 0 && v.Voice <= 2) ? v.Voice : 0;
    explainButtons_->button(voice)->setChecked(true);
    SetVoice(voice);
}

// Changes captions only. The chosen voice reaches Config through Values and StoreOptions on OK.
void TfrmOptionSetting::SetVoice(int voice) {
    const TVoiceCaptions c = VoiceCaptions(voice);
    lblCountDown_->setText(c.CountDown);
    grbSeisekiKS_->setTitle(c.GroupKS);
    grbSeisekiCH_->setTitle(c.GroupCH);
    radExplainType_->setTitle(c.ExplainType);
    for (int i = 0; i < kFilterCount; ++i)
        checks_[i]->setText(c.Checks[i]);
}

// Returning true swallows the key before the edit sees it. The filter sits on the count edit and
// the eight threshold edits; anything other than the count edit gets the threshold rule, which
// also admits a decimal point.
bool TfrmOptionSetting::eventFilter(QObject *watched, QEvent *event) {
    if (event->type() == QEvent::KeyPress) {
        const QString text = static_cast<QKeyEvent *>(event)->text();
        // Only typed characters are filtered; arrows, shortcuts and other control keys pass.
        if (text.size() == 1 && (text[0].isPrint() || text[0] == u'\b')) {
            const bool allowed = watched == edtMemoryWinCount_ ? CountKeyAllowed(text[0])
                                                               : ThresholdKeyAllowed(text[0]);
            if (!allowed)
                return true;
        }
    }
    return QDialog::eventFilter(watched, event);
}

TOptionValues TfrmOptionSetting::Values() const {
    TOptionValues v;
    v.Count = edtMemoryWinCount_->text();
    for (int i = 0; i < kFilterCount; ++i) {
        v.Checked[i] = checks_[i]->isChecked();
        v.Thresholds[i] = edits_[i]->text();
    }
    // checkedId is -1 when no button is checked; that is stored as voice 0.
    const int id = explainButtons_->checkedId();
    v.Voice = id < 0 ? 0 : id;
    return v;
}

void TfrmOptionSetting::Button1Click() {
    const TOptionValues v = Values();
    const int count = ParseCount(v.Count);
    // Leaves before anything is stored, so a refused count keeps the dialog open with all entries
    // intact and the focus on the field to correct.
    if (!IsCountValid(count)) {
        edtMemoryWinCount_->setFocus();
        Dialogs::Warning(this, QStringLiteral("警告"), QString::fromUtf8(kCountError));
        return;
    }
    StoreOptions(v, count, *Config);
    Config->Save();

    // Make sure the program's registry key can be opened; the settings are saved already,
    // so a failure is logged and the dialog still closes with OK.
    {
        // The inner block ends the busy cursor's lifetime before accept() closes the dialog.
        Dialogs::BusyCursor busy;
        QString error;
        if (!Registry::Readable(&error) && ErrorLog)
            ErrorLog->WriteError(-999, QString::fromUtf8(kRegistryRoutine), error, QString());
    }
    accept();
}
