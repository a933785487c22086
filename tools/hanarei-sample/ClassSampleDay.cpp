/*
 * Builds a complete invented race day in memory from a date, a time and two meeting counts. The
 * constructor does all the work in a fixed order: meetings, people, race cards, late changes,
 * results and odds, weather, win counts, and finally milestones and birthdays. Each step reads
 * what earlier steps left in the shared vectors of meetings, people and races, which refer to each
 * other by index. One seeded generator feeds every step, so adding, removing or moving a draw
 * changes everything drawn after it. Races posted before the sample time get results; later ones
 * stay open.
 */
#include "tools/hanarei-sample/ClassSampleDay.h"

#include "data/UnitCodeTables.h"

#include <algorithm>
#include <cmath>
#include <numeric>
#include <stdexcept>

namespace {

const char *const kSurnames[] = {
    "佐藤", "鈴木", "高橋", "田中", "伊藤", "渡辺", "山本", "中村", "小林", "加藤",
    "吉田", "山田", "佐々木", "山口", "松本", "井上", "木村", "清水", "山崎", "池田",
    "橋本", "阿部", "石川", "山下", "中島", "石井", "小川", "前田", "岡田", "長谷川",
    "藤田", "後藤", "近藤", "村上", "遠藤", "青木", "坂本", "福田", "太田", "西村",
    "藤井", "金子", "岡本", "藤原", "中野", "三浦", "原田", "中川", "松田", "竹内",
    "小野", "田村", "和田", "石田", "森田", "上田", "内田", "柴田", "酒井", "宮崎",
    "横山", "高木", "安藤", "宮本", "大野", "小島", "谷口", "今井", "工藤", "高田",
};
// The owner names made in the constructor use only the first 40 entries, while jockeys and
// trainers walk all 50.
const char *const kGivenNames[] = {
    "翔太", "大輔", "健太", "拓也", "直樹", "和也", "達也", "誠", "亮", "隆之",
    "浩二", "信也", "勇気", "優斗", "海斗", "蓮", "湊", "陽翔", "悠真", "大和",
    "颯", "剛", "修", "学", "聡", "恭平", "雄一", "秀樹", "貴之", "光",
    "崇", "純一", "将", "晃", "丈", "慎吾", "武志", "智也", "航", "祐介",
    "美咲", "葵", "真央", "結衣", "彩", "千尋", "敏行", "康弘", "正人", "義男",
};
const char *const kHorseHeads[] = {
    "サクラ", "ゴールド", "シルバー", "ダイヤ", "ミラクル", "スター", "ブルー", "レッド",
    "グラン", "ロイヤル", "ハッピー", "ラッキー", "サンライズ", "ムーン", "ウイン", "エース",
    "フラワー", "キング", "クイーン", "ノーブル", "ピュア", "ブライト", "マジック", "オーシャン",
    "ナイト", "ファイン", "ベスト", "ミスター", "リトル", "ワンダー",
};
const char *const kHorseTails[] = {
    "ブレイブ", "ドリーム", "ウイング", "ソング", "ロード", "ハート", "フラッシュ", "リーフ",
    "クロス", "ライト", "オーラ", "ボルト", "ジェット", "ランナー", "ヒーロー", "スマイル",
    "カフェ", "ガーデン", "ストーム", "ダンサー", "チャンプ", "テイル", "バロン", "パレード",
    "ビート", "プリンス", "ベル", "メロディ", "ルージュ", "レガシー", "ワルツ", "アロー",
    "エール", "コメット", "シャトル", "スピカ", "トパーズ", "ノヴァ", "ポラリス", "リゲル",
};
const char *const kColours[] = {"赤", "青", "黄", "緑", "紫", "桃", "白", "黒", "水色", "橙", "茶", "灰"};
const char *const kOwnerWords[] = {
    "サンプル", "グリーン", "ホワイト", "ヒルズ", "レイク", "リバー", "フォレスト", "スカイ",
};
const char *const kFlowers[] = {
    "すずらん", "ひまわり", "コスモス", "りんどう", "あじさい", "さざんか", "れんげ", "なでしこ",
    "かきつばた", "はまなす", "やまぶき", "ききょう",
};

// Meeting m takes entry m, so the table length is the upper limit for JRA meetings that the
// constructor checks.
constexpr int kJRACourses[] = {5, 8, 3, 6, 9, 4, 7, 10, 1, 2};
// Thirteen courses here plus the ban'ei course give the limit of 14 local meetings. The last local
// meeting is the ban'ei one, so the index into this table never goes past 12.
constexpr int kNARCourses[] = {44, 43, 45, 42, 30, 35, 36, 46, 47, 48, 50, 54, 55};
constexpr int kBaneiCourse = 83;

QString FromUtf8(const char *text) { return QString::fromUtf8(text); }

// Left-handed JRA courses: Niigata, Tokyo, Chukyo.
bool LeftHanded(int course) { return course == 4 || course == 5 || course == 7; }

// When the two bounds cross, lo wins, because the upper bound is applied first.
int Clamp(int v, int lo, int hi) { return std::max(lo, std::min(hi, v)); }

} // namespace

// The code of a person is unique only within one master type, so a lookup needs this type together
// with the code.
QByteArray TSamplePerson::MasterType() const {
    switch (kind) {
    case TSamplePersonKind::JRAJockey: return "KS";
    case TSamplePersonKind::JRATrainer: return "CH";
    case TSamplePersonKind::NARJockey: return "NK";
    case TSamplePersonKind::NARTrainer: return "NC";
    }
    // Keeps a return value for a kind without a case of its own.
    return "KS";
}

bool TSamplePerson::IsJockey() const {
    return kind == TSamplePersonKind::JRAJockey || kind == TSamplePersonKind::NARJockey;
}

bool TSamplePerson::IsJRA() const {
    return kind == TSamplePersonKind::JRAJockey || kind == TSamplePersonKind::JRATrainer;
}

// Date, course and race number in fixed widths, so comparing keys as bytes sorts by day, then
// course, then race. Course 5, race 3 ends in "0503"; without the padding race 10 would sort
// before race 2.
QByteArray TSampleRace::Key() const {
    return date.toString(QStringLiteral("yyyyMMdd")).toLatin1()
           + QByteArray::number(course).rightJustified(2, '0')
           + QByteArray::number(number).rightJustified(2, '0');
}

int TSampleRace::Starters() const {
    return static_cast<int>(std::count_if(runners.begin(), runners.end(),
                                          [](const TSampleRunner &r) { return r.Runs(); }));
}

// Horse numbers of the first three, indexed by finish minus one. A slot stays 0 when nobody holds
// that finish, as in a race without results, and since horse numbers start at 1 the 0 matches no
// horse.
std::array<int, 3> TSampleRace::Placed() const {
    std::array<int, 3> placed{};
    for (const TSampleRunner &r : runners)
        if (r.finish >= 1 && r.finish <= 3)
            placed.at(static_cast<size_t>(r.finish - 1)) = r.number;
    return placed;
}

// The calls below depend on each other: people are attached to meetings, runners are picked from
// people and owners, and the later steps change or count what the race cards hold. Invalid options
// throw before anything is built.
TSampleDay::TSampleDay(const TSampleOptions &options) : options_(options) {
    if (!options_.date.isValid())
        throw std::invalid_argument("the sample needs a valid date");
    if (options_.jraMeetings < 1 || options_.jraMeetings > 10)
        throw std::invalid_argument("JRA meetings must be 1 to 10");
    if (options_.narMeetings < 1 || options_.narMeetings > 14)
        throw std::invalid_argument("local meetings must be 1 to 14");
    const int ymd = options_.date.year() * 10000 + options_.date.month() * 100 + options_.date.day();
    // Multiplying the JRA count by 20 keeps the pairs of meeting counts apart, as the local count
    // is at most 14. With 2 and 3 the addend is 43. The time is not part of the seed: the people,
    // runners and changes of a date stay the same at another time, and the draws part only once
    // MakeResults runs for a different set of races.
    rng_.seed(static_cast<std::mt19937::result_type>(ymd) * 1000u
              + static_cast<unsigned>(options_.jraMeetings * 20 + options_.narMeetings));

    for (const char *w : kOwnerWords) {
        owners_ << QStringLiteral("株式会社") + FromUtf8(w) + QStringLiteral("レーシング");
        owners_ << FromUtf8(w) + QStringLiteral("ファーム");
    }
    // Eight private owners follow the sixteen companies and farms, which makes 24 owners in all.
    for (int i = 0; i < 8; ++i)
        owners_ << FromUtf8(kSurnames[(i * 7 + 3) % std::size(kSurnames)])
                       + FromUtf8(kGivenNames[(i * 11 + 5) % 40]);
    // Silks run parallel to owners_: entry i describes the colours of owner i, so the two lists
    // must keep the same length and order.
    for (int i = 0; i < owners_.size(); ++i) {
        const QString a = FromUtf8(kColours[i % std::size(kColours)]);
        // The second colour never equals the first: that would need 4i + 3 to be divisible by 12,
        // and it is odd. For i = 2 the indices are 2 and 13 % 12 = 1. A different step or table
        // length can break this.
        const QString b = FromUtf8(kColours[(i * 5 + 3) % std::size(kColours)]);
        switch (i % 5) {
        case 0: silks_ << a + QStringLiteral("，") + b + QStringLiteral("一本輪，") + a + QStringLiteral("袖"); break;
        case 1: silks_ << a + QStringLiteral("，") + b + QStringLiteral("縦縞"); break;
        case 2: silks_ << a + QStringLiteral("，") + b + QStringLiteral("星散らし，") + b + QStringLiteral("袖"); break;
        case 3: silks_ << a + QStringLiteral("，") + b + QStringLiteral("山形一本輪，") + b + QStringLiteral("袖") + a + QStringLiteral("一本輪"); break;
        default: silks_ << a + QStringLiteral("，") + b + QStringLiteral("襷"); break;
        }
    }

    // MakePeople reads the meetings to spread jockeys and trainers over them, so the meetings come
    // first.
    MakeMeetings();
    MakePeople();
    MakeDay(options_.date, options_.jraMeetings, true);
    MakeDay(options_.date, options_.narMeetings, false);
    // Earlier days are JRA only. Their races have results from the start and supply the wins that
    // CountWins books as earlier wins.
    for (const QDate &d : JRADaysBefore())
        MakeDay(d, options_.jraMeetings, true);
    // Sorting comes before MakeChanges, which keeps pointers into races_ and takes a meeting's
    // races by their position in the day.
    std::sort(races_.begin(), races_.end(), [](const TSampleRace &a, const TSampleRace &b) {
        return a.Key() < b.Key();
    });
    // Changes come before results and odds, since those two deal only with the horses that run,
    // and CountWins credits the jockey named on the runner after a change.
    MakeChanges();
    for (TSampleRace &race : races_) {
        if (race.results)
            MakeResults(race);
        // Odds follow the results because a winning combination must not end up without odds;
        // MakeOdds asks the finishing order for that.
        MakeOdds(race);
    }
    MakeWeather();
    CountWins();
    // Last, because it needs the final win counts to work out what each person's earlier total
    // must be.
    MakeMilestones();
}

// Latest post of the sample day for local or JRA racing. The result is an invalid QTime when there
// is no such race.
QTime TSampleDay::LastPost(bool nar) const {
    QTime last;
    for (const TSampleRace &race : races_)
        if (race.date == options_.date && race.IsNAR() == nar && (!last.isValid() || race.post > last))
            last = race.post;
    return last;
}

QList<QDate> TSampleDay::JRADaysBefore() const {
    // Racing on the day before and three days before; two days before has no racing.
    return {options_.date.addDays(-3), options_.date.addDays(-1)};
}

quint32 TSampleDay::Next() { return static_cast<quint32>(rng_()); }

// Both bounds are included. An empty or single-value range returns lo without using up a draw, so
// whether a range is empty also affects the sequence that follows.
int TSampleDay::Uniform(int lo, int hi) {
    if (hi <= lo)
        return lo;
    return lo + static_cast<int>(Next() % static_cast<quint32>(hi - lo + 1));
}

// Dividing a 32-bit draw by 2 to the power of 32 gives a value from 0 up to, but not including, 1.
double TSampleDay::Real() { return Next() / 4294967296.0; }

// Compares a draw from 0 to 99, so 0 percent never succeeds and 100 percent always does.
bool TSampleDay::Chance(int percent) { return Uniform(0, 99) < percent; }

// JRA meetings go in first and local ones after them, so meeting index 0 is a JRA meeting;
// MakeRace relies on that for its jump race and its graded race.
void TSampleDay::MakeMeetings() {
    for (int m = 0; m < options_.jraMeetings; ++m) {
        TSampleMeeting meeting;
        meeting.course = kJRACourses[m];
        meeting.kai = Uniform(1, 5);
        // Starting at 4 leaves room for the earlier days, for which MakeDay counts back by one or
        // two.
        meeting.nichi = Uniform(4, 8);
        meetings_.push_back(meeting);
    }
    for (int m = 0; m < options_.narMeetings; ++m) {
        TSampleMeeting meeting;
        meeting.nar = true;
        // The last local meeting is the ban'ei one, even when it is the only local meeting.
        meeting.banei = m == options_.narMeetings - 1;
        meeting.course = meeting.banei ? kBaneiCourse : kNARCourses[m];
        meeting.kai = Uniform(1, 20);
        meeting.nichi = Uniform(1, 6);
        meetings_.push_back(meeting);
    }
}

// Makes one jockey or trainer. The serial decides code and name, the generator decides age and
// record. A meeting of -1 marks a person who belongs to no meeting and so gets no runners.
TSamplePerson TSampleDay::MakePerson(TSamplePersonKind kind, int serial, int meeting) {
    TSamplePerson p;
    p.kind = kind;
    p.meeting = meeting;
    const bool jra = kind == TSamplePersonKind::JRAJockey || kind == TSamplePersonKind::JRATrainer;
    const bool jockey = kind == TSamplePersonKind::JRAJockey || kind == TSamplePersonKind::NARJockey;
    const int base = jra ? 1000 : 30000;
    // Steps of 3 for jockeys and 2 for trainers leave gaps between codes. A jockey and a trainer
    // can share one: jockey serial 2 and trainer serial 3 both give 01007.
    p.code = QByteArray::number(base + serial * (jockey ? 3 : 2) + 1).rightJustified(5, '0');
    // A unique name per master: the surname walks its list with a step prime to its length,
    // the given name moves on with every round of surnames.
    const int surnames = static_cast<int>(std::size(kSurnames));
    // With 70 surnames the step of 11 visits each once before repeating. Serials 0 and 70 of a JRA
    // jockey share surname 0, but their given names are entries 1 and 18.
    const int s = (serial * 11 + (jockey ? 0 : 13) + (jra ? 0 : 29)) % surnames;
    const int g = (serial * 3 + (serial / surnames) * 7 + (jockey ? 1 : 17)) % static_cast<int>(std::size(kGivenNames));
    const QString surname = FromUtf8(kSurnames[s]);
    const QString given = FromUtf8(kGivenNames[g]);
    p.fullName = surname + QStringLiteral("　") + given;
    p.shortName = (surname + given).left(jockey ? 4 : 3);
    const int age = jockey ? Uniform(19, 55) : Uniform(35, 70);
    QDate birth(options_.date.year() - age, Uniform(1, 12), Uniform(1, 28));
    // Nobody has a birthday on the sample day by accident. MakeMilestones sets the birthdays it
    // wants and then lists all that match, so a chance match would add an unplanned line.
    if (birth.month() == options_.date.month() && birth.day() == options_.date.day())
        birth = birth.addDays(3);
    p.birth = birth;
    p.licensed = QDate(birth.year() + (jockey ? 18 : 32), 3, 1);

    // Wins this year and over the career; the last two digits are set later so that the
    // milestone list holds exactly the promised lines.
    const int yearWins = jockey ? Uniform(0, 160) : Uniform(0, 45);
    // The career holds at least one full hundred more than this year: 160 wins this year give a
    // career of 200 or more. SetCounts keeps the hundreds, so the career stays ahead when the last
    // two digits are replaced.
    const int careerWins = (yearWins / 100 + Uniform(1, jockey ? 25 : 9)) * 100 + Uniform(0, 99);
    // Row 0 is filled and row 1, the jump races, stays zero. Column 0 holds the wins and the
    // others are percentages of it, so 50 wins give 40 to 55 in column 1. With no wins only the
    // last column can be above zero.
    auto fill = [&](std::array<std::array<int, 6>, 2> &counts, int wins) {
        counts = {};
        counts[0][0] = wins;
        counts[0][1] = wins * Uniform(80, 110) / 100;
        counts[0][2] = wins * Uniform(80, 110) / 100;
        counts[0][3] = wins * Uniform(75, 105) / 100;
        counts[0][4] = wins * Uniform(75, 105) / 100;
        counts[0][5] = wins * Uniform(300, 600) / 100 + Uniform(0, 20);
    };
    fill(p.thisYear, yearWins);
    fill(p.career, careerWins);
    return p;
}

// Fills people_ pool by pool. Each pool numbers its people across all its meetings with one
// running serial, so codes and names do not restart at the next meeting.
void TSampleDay::MakePeople() {
    struct Pool { TSamplePersonKind kind; int perMeeting; int idle; bool jra; };
    // The numbers per meeting must cover the largest field, because no jockey rides twice in a
    // race: 24 for up to 18 JRA runners and 16 for up to 12 local ones.
    const Pool pools[] = {
        {TSamplePersonKind::JRAJockey, 24, 12, true},
        {TSamplePersonKind::JRATrainer, 30, 10, true},
        {TSamplePersonKind::NARJockey, 16, 6, false},
        {TSamplePersonKind::NARTrainer, 18, 6, false},
    };
    for (const Pool &pool : pools) {
        int serial = 0;
        for (int m = 0; m < static_cast<int>(meetings_.size()); ++m) {
            // A local meeting is skipped for a JRA pool and a JRA meeting for a local pool.
            if (meetings_.at(static_cast<size_t>(m)).nar == pool.jra)
                continue;
            for (int i = 0; i < pool.perMeeting; ++i)
                people_.push_back(MakePerson(pool.kind, serial++, m));
        }
        // Idle people have no meeting. They supply the birthdays of persons who do not ride or
        // have no runners today.
        for (int i = 0; i < pool.idle; ++i)
            people_.push_back(MakePerson(pool.kind, serial++, -1));
    }
    // Jump jockeys: the first two of every JRA meeting also have jump-race wins.
    for (TSamplePerson &p : people_) {
        if (p.kind != TSamplePersonKind::JRAJockey || p.meeting < 0)
            continue;
        const int index = static_cast<int>(&p - people_.data());
        // Works only because JRA jockeys are the first pool and come in blocks of 24 per meeting.
        // If the pool order or that size changes, this line must change too.
        if (index % 24 < 2) {
            for (auto *counts : {&p.thisYear, &p.career}) {
                // Splits the record instead of adding to it. Every column moves the same share to
                // row 1: with 80 wins, 72 in column 1 and 8 jump wins, 72 * 8 / 80 = 7 moves and
                // 65 stays. The sum of both rows is unchanged, and the lower limit of 1 avoids
                // dividing by zero wins.
                const int jump = std::min((*counts)[0][0], Uniform(3, 12));
                (*counts)[1] = (*counts)[0];
                for (int k = 0; k < 6; ++k)
                    (*counts)[1][static_cast<size_t>(k)] = (*counts)[0][static_cast<size_t>(k)] * jump / std::max(1, (*counts)[0][0]);
                (*counts)[1][0] = jump;
                for (int k = 0; k < 6; ++k)
                    (*counts)[0][static_cast<size_t>(k)] -= (*counts)[1][static_cast<size_t>(k)];
            }
        }
    }
}

// Names stay unique over all days while unused ones can be found. There are at most 30 * 40 = 1200
// pairs of head and tail, fewer than a large sample needs, so after 21 tries a second tail is put
// in front. After 61 tries a duplicate is accepted, which keeps the search from going on forever.
QString TSampleDay::HorseName() {
    for (int attempt = 0;; ++attempt) {
        QString name = FromUtf8(kHorseHeads[Uniform(0, std::size(kHorseHeads) - 1)])
                       + FromUtf8(kHorseTails[Uniform(0, std::size(kHorseTails) - 1)]);
        if (attempt > 20)
            name = FromUtf8(kHorseTails[Uniform(0, std::size(kHorseTails) - 1)]) + name;
        // Nine characters is the limit for a name. A name that is too long counts as a try, even
        // late in the search.
        if (name.size() > 9)
            continue;
        if (!horseNames_.contains(name) || attempt > 60) {
            horseNames_.insert(name);
            return name;
        }
    }
}

// Lays out twelve races for each of the first meetingCount meetings of one kind on the given date.
// It appends to races_ in meeting order; the constructor sorts them afterwards.
void TSampleDay::MakeDay(const QDate &date, int meetingCount, bool jra) {
    const int dayOffset = static_cast<int>(date.daysTo(options_.date));
    int index = 0;
    for (int m = 0; m < static_cast<int>(meetings_.size()); ++m) {
        const TSampleMeeting &meeting = meetings_.at(static_cast<size_t>(m));
        if (meeting.nar == jra)
            continue;
        // From here on index is already one higher, so index - 1 is the position of this meeting
        // among those of its kind.
        if (index++ >= meetingCount)
            break;
        // Post times: JRA from 09:50, staggered by meeting; local racing by day or night.
        QTime first;
        int gap = 30;
        if (!meeting.nar) {
            // Meetings start 8 minutes apart so that their races do not post together: the third
            // one begins at 10:06.
            first = QTime(9, 50).addSecs(60 * 8 * (index - 1));
            gap = 32;
        } else if (meeting.banei) {
            first = QTime(14, 30);
            gap = 28;
        } else if ((index - 1) % 2 == 0) {
            first = QTime(15, 0).addSecs(60 * 5 * ((index - 1) / 2));
        } else {
            first = QTime(10, 45).addSecs(60 * 5 * ((index - 1) / 2));
        }
        // The sample day is laid out around its time: a card whose last race would post
        // less than two hours after the start of the time's hour moves later by whole hours
        // (never past midnight), so races of every card are still on sale at any hour.
        const auto post = [&](int r) { return first.addSecs(60 * (gap * (r - 1) + (r >= 11 ? 10 : 0))); };
        if (dayOffset == 0) {
            const int target = 60 * std::min(options_.time.hour() + 2, 23);
            const int last = post(12).msecsSinceStartOfDay() / 60000;
            // Rounds up to whole hours. At 15:20 the first JRA card, which ends at 15:52, must
            // reach 17:00: 68 minutes are missing, (68 + 59) / 60 = 2, and the last race moves to
            // 17:52. The target is at most 23:00, so the rounded result stays before midnight.
            if (last < target)
                first = first.addSecs(3600 * ((target - last + 59) / 60));
        }
        for (int r = 1; r <= 12; ++r) {
            TSampleRace race;
            race.date = date;
            race.meeting = m;
            race.course = meeting.course;
            race.kai = meeting.kai;
            // The day before is one meeting day back. Three days before is only two back, as there
            // is no racing in between.
            race.nichi = std::max(1, meeting.nichi - (dayOffset == 0 ? 0 : dayOffset == 1 ? 1 : 2));
            race.number = r;
            race.post = post(r);
            race.banei = meeting.banei;
            // A race that posts exactly at the sample time has no results yet.
            race.results = dayOffset > 0 || race.post < options_.time;
            MakeRace(race);
            MakeRunners(race);
            races_.push_back(std::move(race));
        }
    }
}

// Sets class, distance, track, prize and name from the race number. Ban'ei and local races return
// early, so the rest of the method deals with JRA races only.
void TSampleDay::MakeRace(TSampleRace &race) {
    const int r = race.number;
    if (race.banei) {
        race.distance = 200;
        race.track = 90;
        race.typeCode = "00";
        race.condition = 0;
        static const char *const classes[] = {"Ｃ２", "Ｃ１", "Ｂ４", "Ｂ３", "Ｂ２", "Ｂ１", "Ａ２", "Ａ１", "オープン"};
        // Spreads nine classes over twelve races: race 1 gives 0, race 5 gives 4 * 9 / 12 = 3 and
        // race 12 gives 8, the last entry.
        race.conditionName = FromUtf8(classes[std::min(8, (r - 1) * 9 / 12)]);
        race.weightRule = '2';
        race.prize = 1000 + r * 150;
        if (r == 11)
            race.name = FromUtf8(kFlowers[Uniform(0, std::size(kFlowers) - 1)]) + QStringLiteral("特別");
        return;
    }
    if (race.IsNAR()) {
        static const int distances[] = {1000, 1200, 1400, 1500, 1600, 1800, 2000};
        race.distance = Pick(std::vector<int>(std::begin(distances), std::end(distances)));
        race.track = Chance(50) ? 24 : 23;
        race.typeCode = r <= 2 ? "12" : "13";
        race.condition = 0;
        static const char *const classes[] = {"Ｃ３", "Ｃ２", "Ｃ１", "Ｂ３", "Ｂ２", "Ｂ１", "Ａ２", "Ａ１"};
        // Races 3 to 12 share eight classes from the lowest up: race 3 takes index 0 and race 12
        // takes 9 * 8 / 10 = 7.
        race.conditionName = r <= 2 ? QStringLiteral("３歳") : FromUtf8(classes[std::min(7, (r - 3) * 8 / 10)]);
        race.weightRule = r == 11 ? '2' : '3';
        race.prize = 800 + r * 200;
        if (r >= 10)
            race.name = FromUtf8(kFlowers[Uniform(0, std::size(kFlowers) - 1)])
                        + (r == 11 ? QStringLiteral("賞") : QStringLiteral("特別"));
        return;
    }
    // JRA: maiden and debut races in the morning, then classes; races 9 to 12 have names.
    const bool turf = r == 3 || r >= 9 ? Chance(80) : Chance(45);
    static const int turfDistances[] = {1200, 1400, 1600, 1800, 2000, 2200, 2400};
    static const int dirtDistances[] = {1000, 1150, 1200, 1400, 1600, 1700, 1800, 1900, 2100};
    race.distance = turf ? Pick(std::vector<int>(std::begin(turfDistances), std::end(turfDistances)))
                         : Pick(std::vector<int>(std::begin(dirtDistances), std::end(dirtDistances)));
    race.track = turf ? (LeftHanded(race.course) ? 11 : 17) : (LeftHanded(race.course) ? 23 : 24);
    switch (r) {
    case 1: case 2: race.typeCode = "12"; race.condition = 703; race.conditionName = QStringLiteral("未勝利"); race.weightRule = '3'; break;
    case 3: race.typeCode = "11"; race.condition = 701; race.conditionName = QStringLiteral("新馬"); race.weightRule = '3'; break;
    case 4:
        // Only the first JRA meeting has a jump race. The distance and track drawn above are
        // replaced here, but the draws have been used, so the sequence is the same as at other
        // meetings.
        if (race.meeting == 0) {
            race.jump = true;
            race.typeCode = "18";
            race.condition = 703;
            race.conditionName = QStringLiteral("障害未勝利");
            race.distance = 3000;
            race.track = 54;
            race.weightRule = '4';
            break;
        }
        race.typeCode = "13"; race.condition = 5; race.conditionName = QStringLiteral("１勝クラス"); break;
    case 5: case 6: case 7: race.typeCode = "13"; race.condition = 5; race.conditionName = QStringLiteral("１勝クラス"); break;
    case 8: case 9: race.typeCode = "14"; race.condition = 10; race.conditionName = QStringLiteral("２勝クラス"); break;
    case 10: case 12: race.typeCode = "14"; race.condition = 16; race.conditionName = QStringLiteral("３勝クラス"); break;
    default: race.typeCode = "14"; race.condition = 999; race.conditionName = QStringLiteral("オープン"); race.weightRule = '2'; break;
    }
    race.symbol = race.typeCode == "11" || race.typeCode == "12" ? "A00" : (Chance(30) ? "A01" : "000");
    race.prize = race.condition == 701 ? 72000 : race.condition == 703 ? 55000 : race.condition == 5 ? 78000
               : race.condition == 10 ? 100000 : race.condition == 16 ? 150000 : 380000;
    if (r >= 9 && !race.jump) {
        const QString flower = FromUtf8(kFlowers[Uniform(0, std::size(kFlowers) - 1)]);
        // Only race 11 of the first JRA meeting is graded. Its prize replaces the one set from the
        // condition.
        if (r == 11 && race.meeting == 0) {
            race.name = GetJomei(QString::number(race.course)) + QStringLiteral("記念");
            race.grade = "C";
            race.prize = 430000;
        } else if (r == 11) {
            race.name = flower + QStringLiteral("ステークス");
        } else {
            race.name = flower + QStringLiteral("特別");
        }
    }
}

// Fills the field of one race: jockeys by a weighted shuffle, frames by the field size, and for
// each horse a hidden strength and a slightly different market value. MakeResults draws from the
// first and MakeOdds from the second.
void TSampleDay::MakeRunners(TSampleRace &race) {
    const int count = race.banei ? Uniform(8, 10) : race.IsNAR() ? Uniform(8, 12) : Uniform(8, 18);
    std::vector<int> jockeys, trainers;
    for (int i = 0; i < static_cast<int>(people_.size()); ++i) {
        const TSamplePerson &p = people_.at(static_cast<size_t>(i));
        if (p.meeting != race.meeting || p.deleted)
            continue;
        (p.IsJockey() ? jockeys : trainers).push_back(i);
    }
    // The leading jockeys of a meeting ride more: a shuffle weighted towards the front.
    std::vector<std::pair<double, int>> order;
    for (size_t k = 0; k < jockeys.size(); ++k)
        order.push_back({Real() * (1.0 + static_cast<double>(k) * 0.08), jockeys.at(k)});
    std::sort(order.begin(), order.end());

    const int base = count / 8, extra = count % 8;
    int number = 1;
    for (int frame = 1; frame <= 8 && number <= count; ++frame) {
        // Spare horses go to the highest frames. With 13 runners base is 1 and extra is 5, so
        // frames 1 to 3 hold one horse and frames 4 to 8 hold two. Up to eight runners have a
        // frame each.
        const int inFrame = count <= 8 ? 1 : base + (frame > 8 - extra ? 1 : 0);
        for (int k = 0; k < inFrame && number <= count; ++k, ++number) {
            TSampleRunner runner;
            runner.frame = count <= 8 ? number : frame;
            runner.number = number;
            runner.horse = HorseName();
            // Must agree with the type code set in MakeRace: "11" takes two-year-olds and "12"
            // three-year-olds only.
            runner.age = race.typeCode == "11" ? 2 : race.typeCode == "12" ? 3 : Uniform(3, 7);
            runner.sex = Chance(55) ? 1 : Chance(75) ? 2 : (runner.age >= 3 ? 3 : 2);
            runner.coat = Pick(std::vector<int>{1, 1, 3, 3, 3, 4, 4, 5, 6, 7, 2});
            // Birth year, a fixed part and a running number that is never reset, so each runner
            // gets its own number. The largest sample has about 8,500 runners, which still fits
            // four digits.
            runner.blood = QByteArray::number(race.date.year() - runner.age) + "10"
                           + QByteArray::number(++bloodSerial_).rightJustified(4, '0');
            runner.markCode = race.IsNAR() ? 0 : (Chance(8) ? 6 : Chance(5) ? 3 : 0);
            // The shuffled list is read in order of horse number, so no jockey appears twice in a
            // race. Trainers are drawn freely and may have several runners in it.
            runner.jockey = order.at(static_cast<size_t>(number - 1)).second;
            runner.trainer = Pick(trainers);
            runner.owner = Uniform(0, static_cast<int>(owners_.size()) - 1);
            runner.blinker = !race.banei && Chance(12);
            if (race.banei) {
                runner.breed = Pick(std::vector<char>{'A', 'A', 'B', 'C'});
                runner.carried = Uniform(60, 80) * 10;
                runner.bodyWeight = Uniform(930, 1150);
                runner.weightChange = Uniform(-15, 15);
            } else {
                runner.carried = race.jump ? 600 : runner.age == 2 ? (runner.sex == 2 ? 540 : 550)
                                 : Uniform(52, 58) * 10 - (runner.sex == 2 ? 20 : 0);
                runner.bodyWeight = Uniform(420, 530);
                // Horses in a debut race carry a marker instead of a change, as they have no
                // earlier weight. Otherwise the change is an even number from -12 to 14.
                runner.weightChange = race.condition == 701 ? TSampleRunner::kFirstRace
                                      : 2 * Uniform(-6, 7);
            }
            const TSamplePerson &jockey = people_.at(static_cast<size_t>(runner.jockey));
            // From 0.75 for a jockey without wins this year to 1.35 for one with 160. The counts
            // read here are those from MakePeople; MakeMilestones rewrites them later without
            // touching the strengths.
            const double skill = 0.75 + 0.6 * (jockey.thisYear[0][0] + jockey.thisYear[1][0]) / 160.0;
            // The three draws centre on zero, so before the skill factor the strength lies between
            // about 0.19 and 5.2, with most values near 1. The exponential keeps it above zero,
            // which the weighted draw in MakeResults needs.
            runner.strength = std::exp(0.55 * (Real() + Real() + Real() - 1.5) * 2.0) * skill;
            // The market misjudges a horse by up to about 19 percent, so the favourite is not
            // always the strongest horse.
            runner.market = runner.strength * std::exp(0.35 * (Real() - 0.5));
            race.runners.push_back(runner);
        }
    }
}

// Works on the sample day only. What is recorded depends on the race: one with results shows the
// outcome on the runner itself, an open one keeps the declared runner and notes the change beside
// it.
void TSampleDay::MakeChanges() {
    // Per meeting of the sample day: one horse scratched, at some meetings one excluded,
    // and one jockey change to a jockey who rides elsewhere at that meeting.
    for (int m = 0; m < static_cast<int>(meetings_.size()); ++m) {
        // These pointers stay valid because races_ does not grow in this method.
        std::vector<TSampleRace *> day;
        for (TSampleRace &race : races_)
            if (race.meeting == m && race.date == options_.date)
                day.push_back(&race);
        if (day.empty())
            continue;
        TSampleRace &scratchRace = *day.at(static_cast<size_t>(Uniform(0, static_cast<int>(day.size()) - 1)));
        TSampleRunner &scratched = scratchRace.runners.at(static_cast<size_t>(Uniform(0, static_cast<int>(scratchRace.runners.size()) - 1)));
        scratched.abnormality = 1;
        scratched.scratchAnnounced = !scratchRace.results;
        if (m % 2 == 0) {
            // Positions 6 to 11 are races 7 to 12, which assumes the twelve races per meeting made
            // by MakeDay.
            TSampleRace &race = *day.at(static_cast<size_t>(Uniform(6, 11)));
            TSampleRunner &excluded = race.runners.at(static_cast<size_t>(Uniform(0, static_cast<int>(race.runners.size()) - 1)));
            // The draw may hit the horse already scratched above. It then keeps its first mark and
            // the meeting has no excluded horse.
            if (excluded.abnormality == 0) {
                excluded.abnormality = 2;
                excluded.scratchAnnounced = !race.results;
            }
        }
        TSampleRace &changeRace = *day.at(static_cast<size_t>(Uniform(4, 11)));
        TSampleRunner *runner = nullptr;
        for (TSampleRunner &r : changeRace.runners)
            if (r.abnormality == 0) {
                runner = &r;
                // Each eligible runner is taken with 40 percent, otherwise the walk goes on. If
                // none is taken, the last eligible one remains.
                if (Chance(40))
                    break;
            }
        if (runner == nullptr)
            continue;
        std::vector<int> free;
        for (const TSampleRace *race : day)
            for (const TSampleRunner &r : race->runners) {
                // A jockey already in the race cannot take a second horse there, so everyone named
                // in this field is left out.
                const bool inRace = std::any_of(changeRace.runners.begin(), changeRace.runners.end(),
                                                [&](const TSampleRunner &x) { return x.jockey == r.jockey; });
                if (!inRace && std::find(free.begin(), free.end(), r.jockey) == free.end())
                    free.push_back(r.jockey);
            }
        if (free.empty())
            continue;
        const int newJockey = Pick(free);
        // The new jockey carries 10 less, except in ban'ei races, where the weight stays.
        const int newCarried = changeRace.banei ? runner->carried : runner->carried - 10;
        if (changeRace.results) {
            // With results the runner record names the jockey who rode and the one before.
            runner->formerJockey = runner->jockey;
            runner->jockey = newJockey;
            runner->carried = newCarried;
        } else {
            // The runner keeps its declared jockey, and the new one is only noted until the race
            // has results.
            runner->changedJockey = newJockey;
        }
        runner->changedCarried = newCarried;
    }
}

// Draws the finishing order, then times, passing orders and laps to match. Horses that do not run
// are left out and keep no finish.
void TSampleDay::MakeResults(TSampleRace &race) {
    std::vector<TSampleRunner *> left;
    for (TSampleRunner &r : race.runners)
        if (r.Runs())
            left.push_back(&r);
    std::vector<TSampleRunner *> order;
    while (!left.empty()) {
        double sum = 0;
        for (const TSampleRunner *r : left)
            sum += r->strength;
        // Each place is drawn among the horses still left, with a chance equal to their share of
        // the remaining strength. With strengths 2, 1 and 1 the first horse wins half the time.
        double x = Real() * sum;
        // If rounding leaves x at or above zero after the last horse, that last horse is taken, so
        // the loop always removes one.
        size_t pick = left.size() - 1;
        for (size_t k = 0; k < left.size(); ++k) {
            x -= left.at(k)->strength;
            if (x < 0) {
                pick = k;
                break;
            }
        }
        order.push_back(left.at(pick));
        left.erase(left.begin() + static_cast<std::ptrdiff_t>(pick));
    }
    // Winner's time from the distance and the going; the others by their margins.
    double speed = race.jump ? 14.2 : (race.track >= 23 && race.track <= 29) ? 16.1 : 16.7;
    double seconds = race.banei ? 95.0 + Uniform(0, 600) / 10.0
                                : race.distance / speed * (0.985 + Real() * 0.03);
    static const int margins[] = {1, 2, 5, 5, 8, 10, 10, 13, 15, 18, 20, 25, 30, 40, 50};
    for (size_t k = 0; k < order.size(); ++k) {
        TSampleRunner &r = *order.at(k);
        r.finish = static_cast<int>(k) + 1;
        if (k > 0) {
            r.margin = Pick(std::vector<int>(std::begin(margins), std::end(margins)));
            // The margin is the gap to the horse in front, so the seconds add up down the field
            // and no horse gets a faster time than the one before it.
            seconds += r.margin * (race.banei ? 0.6 : 0.017);
        }
        const int tenths = static_cast<int>(std::lround(seconds * 10));
        // Minutes in the thousands, tenths of a second below: 94.5 seconds are 945 tenths, stored
        // as 1 * 1000 + 345 = 1345. The laps below undo this to get tenths again.
        r.time = (tenths / 600) * 1000 + (tenths % 600);
    }
    // Passing orders: the finishing order shaken a little at each corner.
    const int corners = race.banei ? 0 : race.distance >= 1700 ? 4 : 2;
    for (int c = 0; c < corners; ++c) {
        std::vector<std::pair<double, TSampleRunner *>> pass;
        // The shake is up to 6 places either way at the first corner and shrinks by 1.5 with each
        // further one, so the field moves towards its final order.
        for (TSampleRunner *r : order)
            pass.push_back({r->finish + (Real() - 0.5) * (4 - c) * 3.0, r});
        std::sort(pass.begin(), pass.end(), [](const auto &a, const auto &b) { return a.first < b.first; });
        for (size_t k = 0; k < pass.size(); ++k)
            pass.at(k).second->corners.at(static_cast<size_t>(4 - corners + c)) = static_cast<int>(k) + 1;
    }
    // Laps: the winner's time spread over the 200 m sections.
    if (!race.jump && !race.banei && !order.empty()) {
        const int winnerTenths = (order.front()->time / 1000) * 600 + order.front()->time % 1000;
        // Rounds up, so a distance that is no multiple of 200 m gets one more section: 1150 m has
        // six.
        const int sections = (race.distance + 199) / 200;
        int rest = winnerTenths;
        for (int s = 0; s < sections; ++s) {
            const int left = sections - s;
            // Each lap is the average of what is left, give or take 6 tenths, and the last one
            // takes the rest. The laps therefore add up to the winner's time as long as the limits
            // below do not step in.
            int lap = s == sections - 1 ? rest : rest / left + Uniform(-6, 6);
            lap = Clamp(lap, 60, 999);
            race.laps.push_back(lap);
            rest -= lap;
        }
    }
}

namespace {

// Odds in tenths from a share of the pool; capped at the field's width.
int OddsFrom(double payback, double probability, int width, bool hit) {
    const int cap = static_cast<int>(std::pow(10, width)) - 1;
    if (probability <= 0)
        return hit ? cap : 0;
    const double odds = payback / probability * 10.0;
    if (odds >= cap)
        return hit ? cap : 0; // nobody bought it: no odds
    return std::max(10, static_cast<int>(odds));
}

} // namespace

// Derives the odds of every bet type from one set of win shares, so they fit together. In the
// tables -1 means the combination is not offered and 0 that it has no odds. Index i stands for
// horse number i + 1, which needs the runners in number order as MakeRunners leaves them.
void TSampleDay::MakeOdds(TSampleRace &race) {
    const int n = static_cast<int>(race.runners.size());
    double sum = 0;
    for (const TSampleRunner &r : race.runners)
        if (r.Runs())
            sum += r.market;
    std::vector<double> q(static_cast<size_t>(n), 0.0);
    for (int i = 0; i < n; ++i)
        if (race.runners.at(static_cast<size_t>(i)).Runs())
            q.at(static_cast<size_t>(i)) = race.runners.at(static_cast<size_t>(i)).market / sum;
    const auto placed = race.Placed();
    const int starters = race.Starters();
    // Counts the horses that run, not those declared: an eight-horse field with one scratched pays
    // two places only.
    const int places = starters >= 8 ? 3 : 2;
    auto runs = [&](int i) { return race.runners.at(static_cast<size_t>(i)).Runs(); };
    // After i wins, j's share counts against what remains: shares of 0.4 and 0.2 give 0.4 * 0.2 /
    // 0.6 = 0.133.
    auto p2 = [&](int i, int j) { // i first, j second
        return q.at(static_cast<size_t>(i)) * q.at(static_cast<size_t>(j)) / (1.0 - q.at(static_cast<size_t>(i)));
    };
    auto p3 = [&](int i, int j, int k) {
        const double qi = q.at(static_cast<size_t>(i)), qj = q.at(static_cast<size_t>(j)), qk = q.at(static_cast<size_t>(k));
        // The third horse is measured against the share left after the first two. The small floor
        // keeps the divisor above zero should rounding use up that share.
        return qi * qj / (1.0 - qi) * qk / std::max(1e-9, 1.0 - qi - qj);
    };
    // Without results all places are 0 and i + 1 is never 0, so nothing counts as placed.
    auto isPlaced = [&](int i, int upTo) {
        for (int k = 0; k < upTo; ++k)
            if (placed.at(static_cast<size_t>(k)) == i + 1)
                return true;
        return false;
    };
    TSampleOdds &o = race.odds;
    o = TSampleOdds();
    o.win.assign(static_cast<size_t>(n), -1);
    o.placeLow.assign(static_cast<size_t>(n), -1);
    o.placeHigh.assign(static_cast<size_t>(n), -1);
    o.bracket.assign(64, -1);
    o.quinella.assign(324, -1);
    o.wideLow.assign(324, -1);
    o.wideHigh.assign(324, -1);
    o.exacta.assign(324, -1);
    o.trio.assign(5832, -1);
    o.trifecta.assign(5832, -1);
    // All tables are laid out for 18 horses whatever the field size: 18 * 18 = 324 pairs and 18
    // cubed = 5832 triples. Horses 3 and 7 are indices 2 and 6, entry 2 * 18 + 6 = 42. The sizes
    // assigned above must match this step.
    auto at2 = [](int i, int j) { return static_cast<size_t>(i * 18 + j); };
    auto at3 = [](int i, int j, int k) { return static_cast<size_t>((i * 18 + j) * 18 + k); };

    std::vector<double> top(static_cast<size_t>(n), 0.0);
    for (int i = 0; i < n; ++i) {
        if (!runs(i))
            continue;
        double pp = 0;
        for (int j = 0; j < n; ++j) {
            if (j == i || !runs(j))
                continue;
            pp += p2(j, i);
            if (places == 3)
                for (int k = 0; k < n; ++k)
                    if (k != i && k != j && runs(k))
                        pp += p3(j, k, i);
        }
        // The chance to finish in a paying place: first, plus second, plus third when three places
        // pay.
        top.at(static_cast<size_t>(i)) = q.at(static_cast<size_t>(i)) + pp;
        o.win.at(static_cast<size_t>(i)) = OddsFrom(0.80, q.at(static_cast<size_t>(i)), 4, placed[0] == i + 1);
        // Place odds are a range around this middle value. A chance of 0.4 gives 20, so the range
        // runs from 15 to about 27.
        const double mid = 0.80 / top.at(static_cast<size_t>(i)) * 10.0;
        o.placeLow.at(static_cast<size_t>(i)) = Clamp(static_cast<int>(mid * 0.75), 10, 9999);
        o.placeHigh.at(static_cast<size_t>(i)) = Clamp(static_cast<int>(mid * 1.35), o.placeLow.at(static_cast<size_t>(i)), 9999);
    }
    for (int i = 0; i < n; ++i)
        for (int j = 0; j < n; ++j) {
            if (i == j || !runs(i) || !runs(j))
                continue;
            const bool first2 = placed[0] == i + 1 && placed[1] == j + 1;
            const bool pair2 = isPlaced(i, 2) && isPlaced(j, 2);
            o.exacta.at(at2(i, j)) = OddsFrom(0.75, p2(i, j), 6, first2);
            // Bets without an order are stored once, under the lower number first. The mirrored
            // entries stay at -1.
            if (i < j) {
                o.quinella.at(at2(i, j)) = OddsFrom(0.775, p2(i, j) + p2(j, i), 6, pair2);
                double pw = 0;
                for (int k = 0; k < n; ++k)
                    if (k != i && k != j && runs(k))
                        pw += p3(i, j, k) + p3(j, i, k) + p3(i, k, j) + p3(j, k, i) + p3(k, i, j) + p3(k, j, i);
                const bool wideHit = isPlaced(i, 3) && isPlaced(j, 3);
                const int low = OddsFrom(0.775 * 0.8, pw, 5, wideHit);
                o.wideLow.at(at2(i, j)) = low;
                // The upper end follows the lower one by 30 percent, and a pair without odds stays
                // at 0 at both ends.
                o.wideHigh.at(at2(i, j)) = low == 0 ? 0 : Clamp(low * 13 / 10, low, 99999);
            }
            for (int k = 0; k < n; ++k) {
                if (k == i || k == j || !runs(k))
                    continue;
                const bool first3 = first2 && placed[2] == k + 1;
                o.trifecta.at(at3(i, j, k)) = OddsFrom(0.725, p3(i, j, k), 7, first3);
                if (i < j && j < k) {
                    const double pt = p3(i, j, k) + p3(i, k, j) + p3(j, i, k) + p3(j, k, i) + p3(k, i, j) + p3(k, j, i);
                    const bool trioHit = isPlaced(i, 3) && isPlaced(j, 3) && isPlaced(k, 3);
                    o.trio.at(at3(i, j, k)) = OddsFrom(0.75, pt, 6, trioHit);
                }
            }
        }
    // Bracket quinella: sold from nine runners on.
    if (n >= 9) {
        for (int f = 1; f <= 8; ++f)
            for (int g = f; g <= 8; ++g) {
                double p = 0;
                int pairs = 0;
                for (int i = 0; i < n; ++i)
                    for (int j = 0; j < n; ++j) {
                        if (i == j || !runs(i) || !runs(j))
                            continue;
                        // Both orders of each pair of horses are visited, so p covers either horse
                        // finishing first.
                        const int fi = race.runners.at(static_cast<size_t>(i)).frame;
                        const int fj = race.runners.at(static_cast<size_t>(j)).frame;
                        if ((fi == f && fj == g) || (fi == g && fj == f && f != g)) {
                            p += p2(i, j);
                            ++pairs;
                        }
                    }
                if (pairs == 0)
                    continue; // a same-frame pair needs two runners in the frame
                bool hit = false;
                if (placed[0] > 0 && placed[1] > 0) {
                    int a = race.runners.at(static_cast<size_t>(placed[0] - 1)).frame;
                    int b = race.runners.at(static_cast<size_t>(placed[1] - 1)).frame;
                    hit = std::min(a, b) == f && std::max(a, b) == g;
                }
                // Frames start at 1 and the row length is 8: frames 2 and 5 are entry 1 * 8 + 4 =
                // 12. Only the lower frame first is filled.
                o.bracket.at(static_cast<size_t>((f - 1) * 8 + (g - 1))) = OddsFrom(0.775, p, 5, hit);
            }
    }
    for (TSampleRunner &r : race.runners)
        r.winOdds = o.win.at(static_cast<size_t>(r.number - 1));
    std::vector<std::pair<int, int>> byOdds;
    // Horses without win odds are left out and get no rank from here.
    for (const TSampleRunner &r : race.runners)
        if (r.winOdds > 0)
            byOdds.push_back({r.winOdds, r.number});
    // Equal odds are ordered by the lower horse number, so no two horses share a rank.
    std::sort(byOdds.begin(), byOdds.end());
    for (size_t k = 0; k < byOdds.size(); ++k)
        race.runners.at(static_cast<size_t>(byOdds.at(k).second - 1)).popularity = static_cast<int>(k) + 1;
}

// Gives each meeting one to three notes in order of time, then sets every race to the note in
// force at its post. Earlier JRA days use the same notes as the sample day.
void TSampleDay::MakeWeather() {
    for (int m = 0; m < static_cast<int>(meetings_.size()); ++m) {
        TSampleMeeting &meeting = meetings_.at(static_cast<size_t>(m));
        TSampleWeatherNote first;
        first.at = meeting.nar && !meeting.banei ? QTime(9, 0) : meeting.banei ? QTime(12, 30) : QTime(8, 30);
        first.weather = Pick(std::vector<int>{1, 1, 1, 2, 2, 3});
        first.turfGoing = first.weather == 3 ? 2 : 1;
        first.dirtGoing = first.weather == 3 ? 3 : Uniform(1, 2);
        first.moisture = Uniform(12, 40);
        meeting.weather.push_back(first);
        if (m % 2 == 0) {
            // Copies the first note, so only time, kind and weather differ and the going stays as
            // it was.
            TSampleWeatherNote change = first;
            change.at = meeting.banei ? QTime(17, 20) : QTime(12, 40);
            change.change = '2';
            change.weather = first.weather == 1 ? 2 : 3;
            meeting.weather.push_back(change);
        }
        if (m % 3 != 2 || meeting.banei) {
            // Starts from the latest note, so a weather change made above carries over. Both
            // goings move up one step and stop at 4.
            TSampleWeatherNote going = meeting.weather.back();
            going.at = meeting.banei ? QTime(18, 0) : QTime(14, 10);
            going.change = '3';
            going.turfGoing = std::min(4, going.turfGoing + 1);
            going.dirtGoing = std::min(4, going.dirtGoing + 1);
            going.moisture = std::max(5, going.moisture - 6);
            meeting.weather.push_back(going);
        }
    }
    for (TSampleRace &race : races_) {
        const TSampleMeeting &meeting = meetings_.at(static_cast<size_t>(race.meeting));
        // The last note not later than the post wins, which needs the notes in ascending time. A
        // race before the first note uses that first note.
        const TSampleWeatherNote *now = &meeting.weather.front();
        for (const TSampleWeatherNote &note : meeting.weather)
            if (note.at <= race.post)
                now = &note;
        race.weather = now->weather;
        race.turfGoing = now->turfGoing;
        race.dirtGoing = now->dirtGoing;
        race.moisture = now->moisture;
    }
}

// Counts the wins within the sample for each person, split into days before and the sample day.
// Both vectors run parallel to people_, and each win counts for the jockey and for the trainer.
void TSampleDay::CountWins() {
    earlierWins_.assign(people_.size(), 0);
    todayWins_.assign(people_.size(), 0);
    for (const TSampleRace &race : races_) {
        if (!race.results)
            continue;
        for (const TSampleRunner &r : race.runners) {
            if (r.finish != 1)
                continue;
            auto &wins = race.date < options_.date ? earlierWins_ : todayWins_;
            ++wins.at(static_cast<size_t>(r.jockey));
            ++wins.at(static_cast<size_t>(r.trainer));
        }
    }
}

int TSampleDay::EarlierWins(int person) const { return earlierWins_.at(static_cast<size_t>(person)); }
int TSampleDay::TodayWins(int person) const { return todayWins_.at(static_cast<size_t>(person)); }

// Replaces the last two digits of the wins and keeps the hundreds; period 0 is this year, anything
// else the career. With 130 flat and 5 jump wins a base of 42 gives 142, of which 5 remain jump
// wins and 137 are flat. Jump wins shrink only if they exceed the new total.
void TSampleDay::SetCounts(TSamplePerson &p, int period, int base) {
    auto &counts = period == 0 ? p.thisYear : p.career;
    const int total = counts[0][0] + counts[1][0];
    const int wins = (total / 100) * 100 + base;
    const int jump = std::min(counts[1][0], wins);
    counts[1][0] = jump;
    counts[0][0] = wins - jump;
}

// Moves back to the nearest leap year when the sample day is 29 February, as the date does not
// exist otherwise: 1997 becomes 1996.
QDate TSampleDay::BirthdayIn(int year) const {
    const QDate &d = options_.date;
    if (d.month() == 2 && d.day() == 29) {
        while (!QDate::isLeapYear(year))
            --year;
    }
    return QDate(year, d.month(), d.day());
}

// Chooses the people who reach or come near a hundred wins and those with a birthday, and adjusts
// their records to fit. Stored counts are the state before the sample's first race, so the wins
// counted by CountWins come on top. What must be listed is kept in promises_.
void TSampleDay::MakeMilestones() {
    // Who runs today: every jockey and trainer of a runner record of the sample day.
    std::vector<bool> runs(people_.size(), false);
    for (const TSampleRace &race : races_) {
        if (race.date != options_.date)
            continue;
        for (const TSampleRunner &r : race.runners) {
            runs.at(static_cast<size_t>(r.jockey)) = true;
            runs.at(static_cast<size_t>(r.trainer)) = true;
        }
    }
    // Everybody starts well away from a hundred (never within nine wins of it).
    for (size_t i = 0; i < people_.size(); ++i) {
        const int known = earlierWins_.at(i) + todayWins_.at(i);
        // Base plus known wins stays at 90 or below, so nobody crosses a hundred unless a plan
        // below says so.
        for (int period = 0; period < 2; ++period)
            SetCounts(people_.at(i), period, Uniform(0, std::max(0, 90 - known)));
    }

    struct Plan { TSamplePersonKind kind; char period; int total; bool achieved; bool birthday; };
    const Plan plans[] = {
        {TSamplePersonKind::JRAJockey, 'R', 100, true, false},
        {TSamplePersonKind::JRAJockey, 'H', 100, true, false},
        {TSamplePersonKind::JRAJockey, 'H', 97, false, true},
        {TSamplePersonKind::JRAJockey, 'R', 95, false, false},
        {TSamplePersonKind::JRAJockey, 'B', 98, false, false}, // a young jockey: every win this year
        {TSamplePersonKind::JRATrainer, 'R', 100, true, true},
        {TSamplePersonKind::JRATrainer, 'H', 96, false, false},
        {TSamplePersonKind::JRATrainer, 'R', 99, false, false},
        {TSamplePersonKind::NARJockey, 'H', 100, true, true},
        {TSamplePersonKind::NARJockey, 'R', 98, false, false},
        {TSamplePersonKind::NARJockey, 'H', 99, false, false}, // the ban'ei course
        {TSamplePersonKind::NARTrainer, 'R', 100, true, false},
        {TSamplePersonKind::NARTrainer, 'H', 95, false, true},
    };
    // Marks people already used, so one person never serves two plans or an extra birthday as
    // well.
    std::vector<bool> taken(people_.size(), false);
    int planIndex = 0;
    for (const Plan &plan : plans) {
        // The ban'ei plan is recognised by its total of 99 for a local jockey. Another plan for
        // that kind with 99 would be taken for it too.
        const bool banei = plan.kind == TSamplePersonKind::NARJockey && plan.total == 99;
        // The candidates: persons of the kind who run today; achievers need today's wins.
        std::vector<int> candidates;
        for (size_t i = 0; i < people_.size(); ++i) {
            const TSamplePerson &p = people_.at(i);
            if (p.kind != plan.kind || !runs.at(i) || taken.at(i) || p.deleted)
                continue;
            // Only the ban'ei plan takes people from that course, and all other plans pass them
            // over.
            if (banei != (p.meeting >= 0 && meetings_.at(static_cast<size_t>(p.meeting)).banei))
                continue;
            const int e = earlierWins_.at(i), t = todayWins_.at(i);
            // An achiever needs a win today, and at most 99 wins in the sample so that the base
            // below stays above zero.
            if (plan.achieved && (t < 1 || e + t > 99))
                continue;
            if (!plan.achieved && e + t > plan.total)
                continue;
            candidates.push_back(static_cast<int>(i));
        }
        // Counted before the test for candidates, so 1 means the first plan of the table even when
        // a plan is skipped.
        ++planIndex;
        if (candidates.empty())
            continue;
        // Prefer two wins today for the first achiever (the hundred falls on the second).
        int who = candidates.at(static_cast<size_t>(Uniform(0, static_cast<int>(candidates.size()) - 1)));
        if (planIndex == 1)
            for (int c : candidates)
                if (todayWins_.at(static_cast<size_t>(c)) >= 2) {
                    who = c;
                    break;
                }
        taken.at(static_cast<size_t>(who)) = true;
        TSamplePerson &p = people_.at(static_cast<size_t>(who));
        const int e = earlierWins_.at(static_cast<size_t>(who)), t = todayWins_.at(static_cast<size_t>(who));
        // Works back from the promised total. With 2 earlier wins and 1 today, a hundred needs a
        // base of 97: the person stands at 99 before today and reaches 100 with today's win.
        const int base = plan.total - e - t;
        if (plan.period == 'B') {
            // A young jockey: this year's counts are the career counts.
            p.thisYear[0][0] = base;
            p.thisYear[1] = {};
            p.career = p.thisYear;
            p.licensed = QDate(options_.date.year() - 1, 3, 1);
        } else {
            SetCounts(p, plan.period == 'H' ? 0 : 1, base);
            // A JRA jockey's hundred this year counts three jump-race wins too.
            if (p.kind == TSamplePersonKind::JRAJockey && plan.period == 'H' && plan.achieved
                && p.thisYear[0][0] >= 3) {
                // Moves three wins from flat to jump, so the total of the year and the promise
                // stay the same.
                p.thisYear[0][0] -= 3;
                p.thisYear[1][0] += 3;
            }
            const int year = p.thisYear[0][0] + p.thisYear[1][0];
            const int career = p.career[0][0] + p.career[1][0];
            if (career < year)
                p.career[0][0] += ((year - career) / 100 + 1) * 100;
        }
        if (plan.birthday)
            p.birth = BirthdayIn(p.birth.year());
        // The young jockey yields two promises, one for the year and one for the career, since
        // both counts are the same.
        for (char period : plan.period == 'B' ? QByteArray("HR") : QByteArray(1, plan.period)) {
            TSamplePromise promise;
            promise.person = who;
            promise.runsToday = true;
            promise.period = period;
            promise.total = plan.total;
            promise.earlier = e;
            promise.today = t;
            promise.achieved = plan.achieved;
            promises_.push_back(promise);
        }
    }

    // A jockey whose hundred fell before today (the earlier wins took him past it): no line.
    for (size_t i = 0; i < people_.size(); ++i) {
        TSamplePerson &p = people_.at(i);
        // Needs at least one earlier win: a base of 99 plus that win is 100 before the sample day
        // begins. Only the first such jockey is changed.
        if (p.kind == TSamplePersonKind::JRAJockey && runs.at(i) && !taken.at(i)
            && earlierWins_.at(i) >= 1) {
            taken.at(i) = true;
            SetCounts(p, 0, 99);
            break;
        }
    }

    // More birthdays: a JRA jockey riding today, one who does not ride, a trainer without
    // runners, and two deleted persons (a JRA and a local jockey) that must not be listed.
    auto birthdayOf = [&](TSamplePersonKind kind, bool running, bool deleted) {
        for (size_t i = 0; i < people_.size(); ++i) {
            TSamplePerson &p = people_.at(i);
            if (p.kind != kind || taken.at(i) || runs.at(i) != running)
                continue;
            taken.at(i) = true;
            p.deleted = deleted;
            p.birth = BirthdayIn(p.birth.year());
            return;
        }
    };
    birthdayOf(TSamplePersonKind::JRAJockey, true, false);
    birthdayOf(TSamplePersonKind::JRAJockey, false, false);
    birthdayOf(TSamplePersonKind::JRATrainer, false, false);
    birthdayOf(TSamplePersonKind::JRAJockey, false, true);
    birthdayOf(TSamplePersonKind::NARJockey, false, true);
    birthdayOf(TSamplePersonKind::NARJockey, true, false);

    // Covers the birthdays set by the plans and by birthdayOf alike. MakePerson moved chance
    // matches away, so only intended ones turn up, and deleted persons are passed over.
    for (size_t i = 0; i < people_.size(); ++i) {
        const TSamplePerson &p = people_.at(i);
        if (p.deleted || p.birth.month() != options_.date.month() || p.birth.day() != options_.date.day())
            continue;
        TSamplePromise promise;
        promise.person = static_cast<int>(i);
        promise.birthday = true;
        promise.runsToday = runs.at(i);
        promises_.push_back(promise);
    }
}
