/*
 * Holds the state of an on-screen keyboard and links it to a text field. The grid is not stored:
 * rows() rebuilds it from the numeric flag, layer and caps, and rowsForView, press and move each
 * work on such a fresh copy. Keys are named by positions of the form "row:index", which the view
 * receives and hands back. Closing happens once, freezes the text and stamps a time shared by all
 * keyboards, which appKeyboardForField checks so that a keyboard does not reopen at once.
 */
#include "ui/kit/app_keyboard.h"

#include "base/clock.h"
#include "ui/kit/ui_strings.h"
#include "ui/kit/vyt_env.h"

#include <QQuickItem>
#include <QTextBoundaryFinder>

#include <cmath>
#include <limits>

namespace {
// Monotonic time of the last close of any keyboard; none until the first one closes.
std::optional<qint64> g_lastClose;

// A fixed id, because layers differ in their number of character rows: "L:1" stays the symbols key
// when the layer changes.
const QString kBottomRow = QStringLiteral("L");

QStringList characterRows(bool numeric, AppKeyboardState::Layer layer) {
    if (numeric) return {QStringLiteral("123"), QStringLiteral("456"), QStringLiteral("789")};
    switch (layer) {
    case AppKeyboardState::Symbols:
        return {QStringLiteral("1234567890"), QStringLiteral("@.-_/:?&="), QStringLiteral("!#$%*+()[]"),
                QStringLiteral("{}<>|\\`~^"), QStringLiteral(",;'\"")};
    case AppKeyboardState::Accents:
        return {QStringLiteral("áàâãä"), QStringLiteral("éèêëç"), QStringLiteral("íìîïñ"), QStringLiteral("óòôõö"),
                QStringLiteral("úùûüº")};
    case AppKeyboardState::Letters:
        break;
    }
    return {QStringLiteral("1234567890"), QStringLiteral("qwertyuiop"), QStringLiteral("asdfghjkl"),
            QStringLiteral("zxcvbnm")};
}

AppKeyboardState::Key key(QString label, AppKeyboardState::Action action, int span = 1) {
    AppKeyboardState::Key k;
    k.label = std::move(label);
    k.action = action;
    k.span = span;
    return k;
}

AppKeyboardState::Key eraseKey() {
    AppKeyboardState::Key k = key(QString(), AppKeyboardState::Erase);
    k.icon = QStringLiteral("close");
    k.spoken = ::tr(QStringLiteral("kb_erase"));
    return k;
}

// Splits "L:3" into "L" and 3. The index may still be out of range or negative, so callers check
// it against the row.
std::optional<std::pair<QString, int>> parsePos(const QString &pos) {
    const int colon = int(pos.lastIndexOf(QLatin1Char(':')));
    if (colon <= 0) return std::nullopt;
    bool ok = false;
    const int index = pos.mid(colon + 1).toInt(&ok);
    if (!ok) return std::nullopt;
    return std::make_pair(pos.left(colon), index);
}

// Each boundary after the start ends one visible character, so a letter with a combining accent
// counts once; the finder returns -1 at the end.
int graphemeCount(const QString &text) {
    QTextBoundaryFinder finder(QTextBoundaryFinder::Grapheme, text);
    int n = 0;
    while (finder.toNextBoundary() > 0) ++n;
    return n;
}
} // namespace

AppKeyboardState::AppKeyboardState(const KeyboardRequest &request, QObject *parent)
    : QObject(parent), m_hint(request.hint), m_numeric(request.numeric), m_obscure(request.obscure),
      m_text(request.text) {
    // The space, erase and clear keys speak the language in force.
    connect(&Strings::instance(), &Strings::langChanged, this, &AppKeyboardState::layoutChanged);
}

QString AppKeyboardState::shownText() const {
    if (!m_obscure) return m_text;
    return QString(graphemeCount(m_text), QChar(0x2022));
}

QList<AppKeyboardState::Row> AppKeyboardState::rows() const {
    QList<Row> out;
    const QStringList chars = characterRows(m_numeric, m_layer);
    // Caps stays set while symbols show, but has no effect on them.
    const bool upper = m_caps && !m_numeric && m_layer != Symbols;
    for (int r = 0; r < chars.size(); ++r) {
        Row row;
        row.id = QString::number(r);
        for (QChar c : chars[r]) row.keys.append(key(upper ? QString(c).toUpper() : QString(c), TypeChar));
        out.append(row);
    }
    Row bottom;
    bottom.id = kBottomRow;
    if (m_numeric) {
        Key ok = key(QStringLiteral("OK"), Confirm);
        ok.primary = true;
        bottom.keys = {eraseKey(), key(QStringLiteral("0"), TypeChar), ok};
    } else {
        Key caps = key(m_caps ? QStringLiteral("abc") : QStringLiteral("ABC"), ToggleCaps);
        caps.on = m_caps;
        Key symbols = key(m_layer == Symbols ? QStringLiteral("abc") : QStringLiteral("#+="), ToggleSymbols);
        symbols.on = m_layer == Symbols;
        Key accents = key(m_layer == Accents ? QStringLiteral("abc") : QStringLiteral("áç"), ToggleAccents);
        accents.on = m_layer == Accents;
        Key clear = key(::tr(QStringLiteral("kb_clear_short")), Clear);
        clear.spoken = ::tr(QStringLiteral("kb_clear"));
        Key ok = key(QStringLiteral("OK"), Confirm, 2);
        ok.primary = true;
        bottom.keys = {caps, symbols, accents, key(::tr(QStringLiteral("kb_space")), Space, 3), eraseKey(), clear, ok};
    }
    out.append(bottom);
    return out;
}

// Centers a row by the sum of its spans: with 10 columns, seven single keys start at (10 - 7) / 2
// = 1.5.
qreal AppKeyboardState::rowStart(const Row &row) const {
    int width = 0;
    for (const Key &k : row.keys) width += k.span;
    return (columns() - width) / 2.0;
}

QVariantList AppKeyboardState::rowsForView() const {
    QVariantList out;
    for (const Row &row : rows()) {
        QVariantList keys;
        for (int i = 0; i < row.keys.size(); ++i) {
            const Key &k = row.keys[i];
            keys.append(QVariantMap{
                {QStringLiteral("pos"), row.id + QLatin1Char(':') + QString::number(i)},
                {QStringLiteral("label"), k.label},
                {QStringLiteral("icon"), k.icon},
                {QStringLiteral("spoken"), k.spoken.isEmpty() ? k.label : k.spoken},
                {QStringLiteral("span"), k.span},
                {QStringLiteral("on"), k.on},
                {QStringLiteral("primary"), k.primary},
                {QStringLiteral("last"), i == row.keys.size() - 1},
            });
        }
        out.append(QVariantMap{{QStringLiteral("id"), row.id}, {QStringLiteral("keys"), keys}});
    }
    return out;
}

// An unknown row, a bad index or a closed keyboard makes the press do nothing.
void AppKeyboardState::press(const QString &pos) {
    if (m_closed) return;
    const auto p = parsePos(pos);
    if (!p) return;
    // The loop keeps its own copy of the grid, so the key stays valid while its action changes the
    // layer or caps.
    for (const Row &row : rows()) {
        if (row.id != p->first) continue;
        if (p->second < 0 || p->second >= row.keys.size()) return;
        const Key &k = row.keys[p->second];
        switch (k.action) {
        case TypeChar: type(k.label); break;
        case ToggleCaps: toggleCaps(); break;
        case ToggleSymbols: toggleLayer(Symbols); break;
        case ToggleAccents: toggleLayer(Accents); break;
        case Space: type(QStringLiteral(" ")); break;
        case Erase: erase(); break;
        case Clear: clear(); break;
        case Confirm: close(true); break;
        }
        return;
    }
}

void AppKeyboardState::type(const QString &s) {
    if (m_closed || s.isEmpty()) return;
    m_text += s;
    emit textChanged();
}

void AppKeyboardState::erase() {
    if (m_closed || m_text.isEmpty()) return;
    QTextBoundaryFinder finder(QTextBoundaryFinder::Grapheme, m_text);
    finder.toEnd();
    // Steps back over a whole visible character, so a base letter and its combining accent go
    // together and no surrogate pair is split.
    const qsizetype start = finder.toPreviousBoundary();
    m_text.truncate(start < 0 ? 0 : start);
    emit textChanged();
}

void AppKeyboardState::clear() {
    if (m_closed || m_text.isEmpty()) return;
    m_text.clear();
    emit textChanged();
}

void AppKeyboardState::toggleCaps() {
    m_caps = !m_caps;
    emit layoutChanged();
}

void AppKeyboardState::toggleLayer(Layer layer) {
    // Pressing the active layer's key returns to the letters; symbols and accents replace each
    // other directly.
    m_layer = m_layer == layer ? Letters : layer;
    emit layoutChanged();
}

void AppKeyboardState::close(bool confirmed) {
    if (m_closed) return;
    // Flag and time are set before the signals, so a listener that calls close again changes
    // nothing and one that asks justClosed sees this close.
    m_closed = true;
    g_lastClose = Clock::get().monotonicMs();
    emit closedChanged();
    emit closedWith(m_text, confirmed);
}

// Returns the position reached, the same one at an edge, or an empty text when the start names no
// key. Vertical steps keep a horizontal aim. With 10 columns, Down from "p" aims at 9.5 and passes
// "l" and "m" to reach OK; Up then returns by the same keys to "p".
QString AppKeyboardState::move(const QString &pos, int dirKey) {
    const auto p = parsePos(pos);
    if (!p) return QString();
    const QList<Row> grid = rows();
    int r = -1;
    for (int i = 0; i < grid.size(); ++i)
        if (grid[i].id == p->first) r = i;
    if (r < 0 || p->second < 0 || p->second >= grid[r].keys.size()) return QString();
    const int k = p->second;
    auto spanOf = [&](int row, int index) {
        qreal start = rowStart(grid[row]);
        for (int i = 0; i < index; ++i) start += grid[row].keys[i].span;
        return std::make_pair(start, start + grid[row].keys[index].span);
    };
    auto posOf = [&](int row, int index) { return grid[row].id + QLatin1Char(':') + QString::number(index); };

    if (dirKey == Qt::Key_Left || dirKey == Qt::Key_Right) {
        const int to = k + (dirKey == Qt::Key_Right ? 1 : -1);
        if (to < 0 || to >= grid[r].keys.size()) return pos;
        const auto [s, e] = spanOf(r, to);
        // A sideways step sets the aim to the middle of the new key, which later vertical steps
        // follow.
        m_aim = (s + e) / 2;
        return posOf(r, to);
    }
    if (dirKey != Qt::Key_Up && dirKey != Qt::Key_Down) return pos;
    const int row = r + (dirKey == Qt::Key_Down ? 1 : -1);
    if (row < 0 || row >= grid.size()) return pos;
    qreal aim;
    // Without an earlier aim, the middle of the current key serves.
    if (m_aim) {
        aim = *m_aim;
    } else {
        const auto [s, e] = spanOf(r, k);
        aim = (s + e) / 2;
    }
    int best = 0;
    qreal bestDistance = std::numeric_limits<qreal>::max();
    for (int i = 0; i < grid[row].keys.size(); ++i) {
        const auto [s, e] = spanOf(row, i);
        // An aim on a boundary goes to the key on its right.
        const qreal d = (s <= aim && aim < e) ? 0 : s > aim ? s - aim : aim - e + 0.001;
        if (d < bestDistance) {
            bestDistance = d;
            best = i;
        }
    }
    // Keeps the original aim, not the middle of the chosen key, so that a run of vertical steps
    // does not drift.
    m_aim = aim;
    return posOf(row, best);
}

// Handles a hardware key; true means it was used up and false leaves it to the caller.
bool AppKeyboardState::typeKey(int key, const QString &text) {
    if (key == Qt::Key_Backspace || key == Qt::Key_Delete) {
        erase();
        return true;
    }
    if (text.size() != 1) return false;
    const char16_t c = text.at(0).unicode();
    if (c < 32 || c == 127) return false;
    // Swallows a non-digit on the numeric keyboard, so it neither types nor reaches another
    // handler.
    if (m_numeric && (c < u'0' || c > u'9')) return true;
    type(text);
    return true;
}

bool AppKeyboardState::justClosed() {
    if (!g_lastClose) return false;
    // The span is half-open: at exactly kReopenGuardMs a keyboard may open again.
    const qint64 since = Clock::get().monotonicMs() - *g_lastClose;
    return since >= 0 && since < kReopenGuardMs;
}

void AppKeyboardState::resetForTest() { g_lastClose.reset(); }

QCoro::Task<std::optional<AppKeyboardResult>> showAppKeyboard(KeyboardRequest request) {
    return DialogService::get().keyboard(std::move(request));
}

QCoro::Task<std::optional<FieldKeyboardResult>> appKeyboardForField(QObject *input, KeyboardRequest request) {
    if (!input || AppKeyboardState::justClosed()) co_return std::nullopt;
    // The field can be destroyed while the keyboard is open; the guarded pointer then turns null
    // and no result is returned.
    QPointer<QObject> field(input);
    // The field's current text replaces whatever text the request carried.
    request.text = input->property("text").toString();
    std::optional<AppKeyboardResult> result = co_await showAppKeyboard(std::move(request));
    if (!result || !field) co_return std::nullopt;
    FieldKeyboardResult out;
    out.answer = *result;
    // An unchanged text is not written back, which leaves the field's cursor where it was and
    // "changed" false.
    if (result->text != field->property("text").toString()) {
        field->setProperty("text", result->text);
        field->setProperty("cursorPosition", int(result->text.size()));
        out.changed = true;
    }
    co_return out;
}

bool usesAppKeyboard(const QQuickItem *view) { return VytEnv::of(view); }
