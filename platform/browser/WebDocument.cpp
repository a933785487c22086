/*
 * Parses a page into decoded text, forms with their fields, and the markup pieces that callers
 * read. Parse picks the charset and decodes the body, and ParseMarkup then runs gumbo over a UTF-8
 * copy of the text. The walks over gumbo's tree work in byte offsets of that copy; label ranges
 * become QString indexes at the very end. Forms are gathered with their source range, which also
 * decides who owns a field that the parser put elsewhere. Later changes to field values live in
 * the form list and do not reach the source.
 */
#include "platform/browser/WebDocument.h"

#include "platform/Sjis.h"
#include "platform/browser/BrowserError.h"

#include <QHash>
#include <QPair>
#include <QRegularExpression>
#include <QStringDecoder>
#include <QStringEncoder>

#include <gumbo.h>

namespace {

bool IsAsciiSpace(QChar c) {
    const char16_t u = c.unicode();
    return u == u' ' || u == u'\t' || u == u'\n' || u == u'\r' || u == u'\f' || u == u'\v';
}

// Cuts ASCII white space alone; QString::trimmed would also take the ideographic space U+3000,
// which here stays part of the text.
QString TrimAscii(const QString &s) {
    qsizetype b = 0;
    qsizetype e = s.size();
    while (b < e && IsAsciiSpace(s.at(b)))
        ++b;
    while (e > b && IsAsciiSpace(s.at(e - 1)))
        --e;
    return s.mid(b, e - b);
}

// A missing attribute and an empty one both come out empty; HasAttr tells them apart where it
// matters.
QString Attr(const GumboElement &el, const char *name) {
    const GumboAttribute *a = gumbo_get_attribute(&el.attributes, name);
    return a ? QString::fromUtf8(a->value) : QString();
}

bool HasAttr(const GumboElement &el, const char *name) {
    return gumbo_get_attribute(&el.attributes, name) != nullptr;
}

// The source offset where a node begins, or -1 when it has no position of its own.
qint64 FirstOffset(const GumboNode *node) {
    switch (node->type) {
    case GUMBO_NODE_ELEMENT:
    case GUMBO_NODE_TEMPLATE: {
        const GumboElement &el = node->v.element;
        if (el.original_tag.length > 0)
            return static_cast<qint64>(el.start_pos.offset);
        // An element that the parser added itself, such as an implied body, has no tag in the
        // source and takes the position of its first descendant that has one.
        for (unsigned i = 0; i < el.children.length; ++i) {
            const qint64 o = FirstOffset(static_cast<const GumboNode *>(el.children.data[i]));
            if (o >= 0)
                return o;
        }
        return -1;
    }
    case GUMBO_NODE_TEXT:
    case GUMBO_NODE_CDATA:
    case GUMBO_NODE_COMMENT:
    case GUMBO_NODE_WHITESPACE:
        return node->v.text.original_text.length > 0 ? static_cast<qint64>(node->v.text.start_pos.offset) : -1;
    default:
        return -1;
    }
}

// Byte offsets: outer includes the tags, inner lies between them. For a b element around "hi" that
// begins at 10 they are 10, 13, 15 and 19.
struct Span {
    qint64 outerStart = -1;
    qint64 innerStart = -1;
    qint64 innerEnd = -1;
    qint64 outerEnd = -1;
};

// The source span of an element; limit is where the text ends when the end tag is missing.
Span SpanOf(const GumboNode *node, qint64 limit) {
    Span s;
    const GumboElement &el = node->v.element;
    if (el.original_tag.length > 0) {
        s.outerStart = static_cast<qint64>(el.start_pos.offset);
        s.innerStart = s.outerStart + static_cast<qint64>(el.original_tag.length);
    } else {
        s.innerStart = FirstOffset(node);
        if (s.innerStart < 0)
            s.innerStart = limit;
        s.outerStart = s.innerStart;
    }
    if (el.original_end_tag.length > 0) {
        s.innerEnd = static_cast<qint64>(el.end_pos.offset);
        s.outerEnd = s.innerEnd + static_cast<qint64>(el.original_end_tag.length);
    } else {
        s.innerEnd = limit;
        s.outerEnd = limit;
    }
    // Each bound uses the value fixed before it, so the order of these four lines matters.
    // Afterwards 0 <= outerStart <= innerStart <= innerEnd <= outerEnd <= limit holds, and a slice
    // never has a negative length.
    s.innerStart = qBound<qint64>(0, s.innerStart, limit);
    s.innerEnd = qBound<qint64>(s.innerStart, s.innerEnd, limit);
    s.outerStart = qBound<qint64>(0, s.outerStart, s.innerStart);
    s.outerEnd = qBound<qint64>(s.innerEnd, s.outerEnd, limit);
    return s;
}

const GumboNode *ChildElement(const GumboNode *parent, GumboTag tag) {
    if (!parent || parent->type != GUMBO_NODE_ELEMENT)
        return nullptr;
    const GumboVector &c = parent->v.element.children;
    for (unsigned i = 0; i < c.length; ++i) {
        const auto *n = static_cast<const GumboNode *>(c.data[i]);
        if (n->type == GUMBO_NODE_ELEMENT && n->v.element.tag == tag)
            return n;
    }
    return nullptr;
}

void TextOf(const GumboNode *node, QString &out) {
    if (node->type == GUMBO_NODE_TEXT || node->type == GUMBO_NODE_WHITESPACE || node->type == GUMBO_NODE_CDATA) {
        // This is gumbo's text with the character references already resolved, not the source's
        // spelling, so its length says nothing about source offsets.
        out += QString::fromUtf8(node->v.text.text);
        return;
    }
    if (node->type == GUMBO_NODE_ELEMENT || node->type == GUMBO_NODE_TEMPLATE) {
        const GumboVector &c = node->v.element.children;
        for (unsigned i = 0; i < c.length; ++i)
            TextOf(static_cast<const GumboNode *>(c.data[i]), out);
    }
}

const GumboNode *FindFirst(const GumboNode *node, GumboTag tag) {
    if (node->type != GUMBO_NODE_ELEMENT && node->type != GUMBO_NODE_TEMPLATE)
        return nullptr;
    if (node->v.element.tag == tag)
        return node;
    const GumboVector &c = node->v.element.children;
    for (unsigned i = 0; i < c.length; ++i)
        if (const GumboNode *f = FindFirst(static_cast<const GumboNode *>(c.data[i]), tag))
            return f;
    return nullptr;
}

struct FormBuild {
    TWebForm form;
    qint64 start = 0;
    qint64 end = -1; // -1: no end tag
};

bool IsField(GumboTag tag) {
    return tag == GUMBO_TAG_INPUT || tag == GUMBO_TAG_SELECT || tag == GUMBO_TAG_TEXTAREA || tag == GUMBO_TAG_BUTTON;
}

QString OneLine(const QString &text) {
    // White space runs, line breaks included, become one space, and the label ends after 60
    // characters.
    return text.simplified().left(60);
}

bool IsElement(const GumboNode *node, GumboTag tag) {
    return node && node->type == GUMBO_NODE_ELEMENT && node->v.element.tag == tag;
}

// The nearest non-empty text among the siblings before child (nearest first); *from is the
// sibling that holds it.
QString TextBefore(const GumboNode *child, const GumboNode **from) {
    // *from is written only together with a found text, so a caller has to set it to null
    // beforehand, as FieldLabel does.
    const GumboNode *parent = child->parent;
    if (!parent || (parent->type != GUMBO_NODE_ELEMENT && parent->type != GUMBO_NODE_TEMPLATE))
        return QString();
    for (unsigned i = child->index_within_parent; i-- > 0;) {
        const auto *n = static_cast<const GumboNode *>(parent->v.element.children.data[i]);
        // The text of a script, a style or another field is not a label: a select's options before
        // this field would otherwise be taken for one.
        if (n->type == GUMBO_NODE_ELEMENT
            && (n->v.element.tag == GUMBO_TAG_SCRIPT || n->v.element.tag == GUMBO_TAG_STYLE || IsField(n->v.element.tag)))
            continue;
        QString text;
        TextOf(n, text);
        text = OneLine(text);
        if (!text.isEmpty()) {
            *from = n;
            return text;
        }
    }
    return QString();
}

// The field's label and, in *from, the node of the page that shows it (its table row, its
// <label>, or the text before it).
QString FieldLabel(const GumboNode *node, const GumboNode **from) {
    *from = nullptr;
    // The nearest cell or label around the field decides; reaching the form or body ends the
    // climb, and the text beside the field itself is used.
    for (const GumboNode *up = node->parent; up && up->type == GUMBO_NODE_ELEMENT; up = up->parent) {
        if (IsElement(up, GUMBO_TAG_LABEL)) {
            QString text;
            TextOf(up, text);
            *from = up;
            return OneLine(text);
        }
        if (IsElement(up, GUMBO_TAG_TD) || IsElement(up, GUMBO_TAG_TH)) {
            // Text within the cell counts first. With "ID" in one cell and the input alone in the
            // next, it is empty, and the search from the cell finds "ID".
            QString before = TextBefore(node, from);
            if (before.isEmpty())
                before = TextBefore(up, from); // the row's earlier cells
            // The range grows to the whole row, so that a view that drops the label drops the
            // emptied cells too.
            if (*from && IsElement(up->parent, GUMBO_TAG_TR))
                *from = up->parent;
            return before;
        }
        if (IsElement(up, GUMBO_TAG_FORM) || IsElement(up, GUMBO_TAG_BODY))
            break;
    }
    return TextBefore(node, from);
}

// The source range of a node in bytes of the parsed text; -1 when it has none of its own.
QPair<qint64, qint64> NodeRange(const GumboNode *node, qint64 limit) {
    if (!node)
        return {-1, -1};
    if (node->type == GUMBO_NODE_ELEMENT || node->type == GUMBO_NODE_TEMPLATE) {
        const Span s = SpanOf(node, limit);
        return {s.outerStart, s.outerEnd};
    }
    const qint64 start = FirstOffset(node);
    if (start < 0)
        return {-1, -1};
    // The length is that of the source text, since the resolved text can be shorter.
    return {start, qMin(limit, start + static_cast<qint64>(node->v.text.original_text.length))};
}

// labelStart and labelEnd in bytes of the parsed text (ParseMarkup turns them into indexes).
TWebField FieldOf(const GumboNode *node, qint64 limit) {
    const GumboElement &el = node->v.element;
    TWebField f;
    f.name = Attr(el, "name");
    f.id = Attr(el, "id");
    switch (el.tag) {
    case GUMBO_TAG_INPUT:
        f.tag = QStringLiteral("input");
        f.type = Attr(el, "type").toLower();
        if (f.type.isEmpty())
            f.type = QStringLiteral("text");
        // A check box or radio button without a value attribute has the value "on", as in HTML; a
        // value that is present but empty stays empty.
        f.value = HasAttr(el, "value") ? Attr(el, "value")
                                       : ((f.type == u"checkbox" || f.type == u"radio") ? QStringLiteral("on") : QString());
        break;
    case GUMBO_TAG_BUTTON:
        f.tag = QStringLiteral("button");
        f.type = Attr(el, "type").toLower();
        f.value = Attr(el, "value");
        break;
    case GUMBO_TAG_TEXTAREA:
        f.tag = QStringLiteral("textarea");
        TextOf(node, f.value);
        break;
    case GUMBO_TAG_SELECT: {
        f.tag = QStringLiteral("select");
        const GumboNode *first = nullptr;
        const GumboNode *chosen = nullptr;
        // Options may sit in optgroups: walk the subtree in order.
        QList<const GumboNode *> stack{node};
        // The first node is taken off and its children are put in front, which gives document
        // order. The walk ends at the first option marked selected.
        while (!stack.isEmpty() && !chosen) {
            const GumboNode *n = stack.takeFirst();
            if (n->type != GUMBO_NODE_ELEMENT)
                continue;
            if (n->v.element.tag == GUMBO_TAG_OPTION) {
                if (!first)
                    first = n;
                if (HasAttr(n->v.element, "selected"))
                    chosen = n;
                continue;
            }
            const GumboVector &c = n->v.element.children;
            QList<const GumboNode *> kids;
            for (unsigned i = 0; i < c.length; ++i)
                kids.append(static_cast<const GumboNode *>(c.data[i]));
            stack = kids + stack;
        }
        // Without a marked option the first one counts, as in a drop-down list; a select without
        // options keeps an empty value.
        const GumboNode *opt = chosen ? chosen : first;
        if (opt) {
            if (HasAttr(opt->v.element, "value")) {
                f.value = Attr(opt->v.element, "value");
            } else {
                TextOf(opt, f.value);
                f.value = TrimAscii(f.value);
            }
        }
        break;
    }
    default:
        break;
    }
    const GumboNode *from = nullptr;
    f.label = FieldLabel(node, &from);
    const auto range = NodeRange(from, limit);
    f.labelStart = range.first;
    f.labelEnd = range.second;
    return f;
}

// Forms in document order. A field belongs to the form around it; a field that the parser
// moved out of its form (a form inside a table) belongs to the form whose source span
// holds it.
void CollectForms(const GumboNode *node, QList<FormBuild> &forms, int currentForm, qint64 limit) {
    if (node->type != GUMBO_NODE_ELEMENT && node->type != GUMBO_NODE_TEMPLATE)
        return;
    const GumboElement &el = node->v.element;
    if (el.tag == GUMBO_TAG_FORM) {
        FormBuild fb;
        fb.form.name = Attr(el, "name");
        fb.form.id = Attr(el, "id");
        fb.form.action = Attr(el, "action");
        fb.form.method = Attr(el, "method").toLower();
        if (fb.form.method.isEmpty())
            fb.form.method = QStringLiteral("get");
        fb.start = static_cast<qint64>(el.start_pos.offset);
        fb.end = el.original_end_tag.length > 0 ? static_cast<qint64>(el.end_pos.offset) : -1;
        forms.append(fb);
        // An index and not a reference, because the list can move its elements as it grows. It is
        // passed by value, so the form holds for this element's children and not for its siblings.
        currentForm = static_cast<int>(forms.size() - 1);
    } else if (IsField(el.tag)) {
        int owner = currentForm;
        if (owner < 0) {
            const qint64 at = static_cast<qint64>(el.start_pos.offset);
            // The latest form is tried first, so of two that could hold the field the one begun
            // last wins. A form from 100 to 400 takes an input at 250; one without an end tag has
            // no upper limit.
            for (qsizetype i = forms.size() - 1; i >= 0; --i) {
                if (forms.at(i).start < at && (forms.at(i).end < 0 || forms.at(i).end > at)) {
                    owner = static_cast<int>(i);
                    break;
                }
            }
        }
        // A field that no form holds is left out of the document's forms.
        if (owner >= 0)
            forms[owner].form.fields.append(FieldOf(node, limit));
        if (el.tag != GUMBO_TAG_SELECT && el.tag != GUMBO_TAG_BUTTON)
            return;
    }
    const GumboVector &c = el.children;
    for (unsigned i = 0; i < c.length; ++i)
        CollectForms(static_cast<const GumboNode *>(c.data[i]), forms, currentForm, limit);
}

// The texts of the labels that name a field by its id ("<label for>").
void CollectLabels(const GumboNode *node, QHash<QString, QString> &labels) {
    if (node->type != GUMBO_NODE_ELEMENT && node->type != GUMBO_NODE_TEMPLATE)
        return;
    const GumboElement &el = node->v.element;
    if (el.tag == GUMBO_TAG_LABEL && HasAttr(el, "for")) {
        QString text;
        TextOf(node, text);
        // insert replaces, so of two labels for one id the later one stays.
        labels.insert(Attr(el, "for"), text);
    }
    const GumboVector &c = el.children;
    for (unsigned i = 0; i < c.length; ++i)
        CollectLabels(static_cast<const GumboNode *>(c.data[i]), labels);
}

// Compares exactly, so cs has to be in lower case already, as DecodeText and EncodeText make it.
bool IsSjisName(const QByteArray &cs) {
    static const char *const names[] = {"shift_jis", "shift-jis", "sjis", "x-sjis", "windows-31j", "cp932",
                                        "ms_kanji", "csshiftjis", "ms932", "x-ms-cp932"};
    for (const char *n : names)
        if (cs == n)
            return true;
    return false;
}

} // namespace

// ---- TWebForm ----

qsizetype TWebForm::IndexOf(const QString &nameOrId) const {
    // Names go first in a pass of their own, so a field whose id equals another's name cannot hide
    // that one, even when it stands earlier.
    for (qsizetype i = 0; i < fields.size(); ++i)
        if (fields.at(i).name == nameOrId)
            return i;
    for (qsizetype i = 0; i < fields.size(); ++i)
        if (!fields.at(i).id.isEmpty() && fields.at(i).id == nameOrId)
            return i;
    return -1;
}

bool TWebForm::HasField(const QString &nameOrId) const { return IndexOf(nameOrId) >= 0; }

const TWebField &TWebForm::Field(const QString &nameOrId) const {
    const qsizetype i = IndexOf(nameOrId);
    if (i < 0)
        throw TBrowserError("the form \"" + name.toStdString() + "\" has no field \"" + nameOrId.toStdString() + "\"");
    return fields.at(i);
}

TWebField &TWebForm::Field(const QString &nameOrId) {
    const qsizetype i = IndexOf(nameOrId);
    if (i < 0)
        throw TBrowserError("the form \"" + name.toStdString() + "\" has no field \"" + nameOrId.toStdString() + "\"");
    // The non-const access detaches a shared list first, so the write reaches this form and not a
    // copy of it. The reference is good only until the list changes.
    return fields[i];
}

// ---- TWebDocument ----

QByteArray TWebDocument::DetectCharset(const QByteArray &body, const QByteArray &contentType) {
    static const QRegularExpression headerRe(QStringLiteral("charset\\s*=\\s*[\"']?([A-Za-z0-9_.:\\-]+)"),
                                             QRegularExpression::CaseInsensitiveOption);
    auto m = headerRe.match(QString::fromLatin1(contentType));
    if (m.hasMatch())
        return m.captured(1).toLatin1().toLower();
    static const QRegularExpression metaRe(
        QStringLiteral("<meta\\b[^>]*?charset\\s*=\\s*[\"']?([A-Za-z0-9_.:\\-]+)"),
        QRegularExpression::CaseInsensitiveOption);
    // Latin-1 turns each byte into one character, so the search works before the charset is known.
    // It finds both the charset attribute and a charset inside content, within the first 8192
    // bytes.
    m = metaRe.match(QString::fromLatin1(body.left(8192)));
    if (m.hasMatch())
        return m.captured(1).toLatin1().toLower();
    return QByteArray();
}

QString TWebDocument::DecodeText(const QByteArray &body, const QByteArray &charset) {
    const QByteArray cs = charset.toLower();
    // No charset, like an unknown one below, means Shift_JIS. EncodeText makes the same choices,
    // so one name decodes and encodes alike; change both together.
    if (cs.isEmpty() || IsSjisName(cs))
        return Sjis::DecodeLossy(body);
    if (cs == "utf-8" || cs == "utf8")
        return QString::fromUtf8(body);
    QStringDecoder dec(cs.constData());
    if (!dec.isValid())
        return Sjis::DecodeLossy(body);
    return dec.decode(body);
}

QByteArray TWebDocument::EncodeText(const QString &text, const QByteArray &charset) {
    const QByteArray cs = charset.toLower();
    if (cs.isEmpty() || IsSjisName(cs))
        return Sjis::EncodeLossy(text);
    if (cs == "utf-8" || cs == "utf8")
        return text.toUtf8();
    QStringEncoder enc(cs.constData());
    if (!enc.isValid())
        return Sjis::EncodeLossy(text);
    return enc.encode(text);
}

TWebDocument TWebDocument::Parse(const QUrl &url, const QByteArray &body, const QByteArray &contentType) {
    TWebDocument d;
    d.url_ = url;
    d.httpStatus_ = 200;
    const QByteArray cs = DetectCharset(body, contentType);
    // The name is recorded as cp932 when none is found, which matches how DecodeText reads an
    // empty charset.
    d.charset_ = cs.isEmpty() ? QStringLiteral("cp932") : QString::fromLatin1(cs);
    d.source_ = DecodeText(body, cs);
    d.ParseMarkup();
    return d;
}

TWebDocument TWebDocument::ErrorDocument(const QUrl &url, TWebError kind, const QString &message, int httpStatus) {
    TWebDocument d;
    d.url_ = url;
    // An error document must not read as a page without an error, so None becomes Transport.
    d.error_ = kind == TWebError::None ? TWebError::Transport : kind;
    d.errorText_ = message;
    d.httpStatus_ = httpStatus;
    d.charset_ = QStringLiteral("utf-8");
    // The message is escaped, since it may hold markup characters. The page is then parsed like
    // any other, so the title and body can be read from it.
    d.source_ = QStringLiteral("<html><head><title>ページを表示できません</title></head><body><h1>ページを表示できません</h1><p>")
                + message.toHtmlEscaped() + QStringLiteral("</p></body></html>");
    d.ParseMarkup();
    return d;
}

void TWebDocument::ParseMarkup() {
    // Whatever charset the page had, gumbo is given UTF-8. This buffer has to live until the
    // output is destroyed, because the original texts and tags in the tree point into it.
    const QByteArray utf8 = source_.toUtf8();
    const qint64 limit = utf8.size();
    GumboOutput *out = gumbo_parse_with_options(&kGumboDefaultOptions, utf8.constData(), static_cast<size_t>(utf8.size()));
    if (!out)
        return;
    auto slice = [&utf8](qint64 from, qint64 to) {
        return QString::fromUtf8(utf8.constData() + from, static_cast<qsizetype>(to - from));
    };
    const GumboNode *html = out->root;
    if (html && html->type == GUMBO_NODE_ELEMENT) {
        const Span hs = SpanOf(html, limit);
        documentInner_ = slice(hs.innerStart, hs.innerEnd);
        if (const GumboNode *body = ChildElement(html, GUMBO_TAG_BODY)) {
            // A body without its end tag runs to the end of html.
            const Span bs = SpanOf(body, body->v.element.original_end_tag.length > 0 ? limit : hs.innerEnd);
            bodyInner_ = slice(bs.innerStart, bs.innerEnd);
            bodyOuter_ = slice(bs.outerStart, bs.outerEnd);
        }
        if (const GumboNode *title = FindFirst(html, GUMBO_TAG_TITLE)) {
            QString t;
            TextOf(title, t);
            title_ = TrimAscii(t);
        }
        QList<FormBuild> forms;
        CollectForms(html, forms, -1, limit);
        QHash<QString, QString> labels;
        CollectLabels(html, labels);
        // Turns a byte offset into a QString index by decoding the text before it: after one あ the
        // byte offset is 3, the index 1. TWebBrowser::ViewSource cuts the source by these indexes,
        // and -1 stays -1.
        const auto index = [&utf8](qint64 offset) {
            return offset < 0 ? qsizetype(-1) : QString::fromUtf8(utf8.constData(), static_cast<qsizetype>(offset)).size();
        };
        for (FormBuild &f : forms) {
            for (TWebField &field : f.form.fields) {
                // A label that names the field by its id outranks the text found around it.
                if (!field.id.isEmpty() && labels.contains(field.id))
                    field.label = OneLine(labels.value(field.id));
                field.labelStart = index(field.labelStart);
                field.labelEnd = index(field.labelEnd);
            }
            forms_.append(f.form);
        }
    }
    // The nodes end here; what is kept above has been copied into strings.
    gumbo_destroy_output(&kGumboDefaultOptions, out);
}

QByteArray TWebDocument::TitleSjis() const { return Sjis::EncodeLossy(title_); }
QByteArray TWebDocument::BodyInnerHtmlSjis() const { return Sjis::EncodeLossy(bodyInner_); }
QByteArray TWebDocument::BodyOuterHtmlSjis() const { return Sjis::EncodeLossy(bodyOuter_); }
QByteArray TWebDocument::DocumentInnerHtmlSjis() const { return Sjis::EncodeLossy(documentInner_); }

qsizetype TWebDocument::FormIndex(const QString &nameOrId) const {
    // Names before ids, as in TWebForm::IndexOf; of two forms with one name the first in the page
    // is found.
    for (qsizetype i = 0; i < forms_.size(); ++i)
        if (forms_.at(i).name == nameOrId)
            return i;
    for (qsizetype i = 0; i < forms_.size(); ++i)
        if (!forms_.at(i).id.isEmpty() && forms_.at(i).id == nameOrId)
            return i;
    return -1;
}

bool TWebDocument::HasForm(const QString &nameOrId) const { return FormIndex(nameOrId) >= 0; }

const TWebForm &TWebDocument::Form(const QString &nameOrId) const {
    // A miss throws, so code that takes any page asks HasForm first, as RunLateScript does.
    const qsizetype i = FormIndex(nameOrId);
    if (i < 0)
        throw TBrowserError("the page has no form \"" + nameOrId.toStdString() + "\"");
    return forms_.at(i);
}

TWebForm &TWebDocument::Form(const QString &nameOrId) {
    const qsizetype i = FormIndex(nameOrId);
    if (i < 0)
        throw TBrowserError("the page has no form \"" + nameOrId.toStdString() + "\"");
    // Writes go into this document's own list, where the browser's boxes and SubmitForm read them.
    return forms_[i];
}
