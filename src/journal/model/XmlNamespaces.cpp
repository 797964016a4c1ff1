/*
 * Scans XML markup as plain text to track namespace prefixes without a full parser. startTagAt
 * reads one start tag into views of its name, attribute names and raw values, and otherMarkupEnd
 * skips comments, CDATA, instructions and end tags. FreePrefixes walks the markup with a stack of
 * each open element's declared prefixes and collects those used undeclared, including in text and
 * attribute values. forEachNamedPrefix drives NamedPrefixes and WithNamedPrefixes. Declare,
 * Resolve and WithDeclarations handle declared scopes and add missing declarations to a fragment's
 * first tag. Every view points into the markup passed in, which must outlive it within a call.
 */
#include "XmlNamespaces.h"

#include <algorithm>
#include <vector>

namespace XmlNamespaces {

namespace {

// The xml prefix is bound to this namespace by the Namespaces in XML rules without any
// declaration, so Resolve returns it directly.
constexpr QStringView kXmlNamespace = u"http://www.w3.org/XML/1998/namespace";

bool isBlank(QChar c) {
    return c == u' ' || c == u'\t' || c == u'\n' || c == u'\r';
}

// A name in markup ends at a blank, "=", "/" or ">".
qsizetype nameEnd(QStringView markup, qsizetype at) {
    while (at < markup.size() && !isBlank(markup[at]) && markup[at] != u'=' && markup[at] != u'/' &&
           markup[at] != u'>')
        ++at;
    return at;
}

qsizetype pastBlanks(QStringView markup, qsizetype at) {
    while (at < markup.size() && isBlank(markup[at]))
        ++at;
    return at;
}

// One start tag of well-formed markup: its name, its attributes' names, and
// where it ends.
struct StartTag {
    QStringView name;
    std::vector<QStringView> attributes;
    // Their values as written, in the same order.
    std::vector<QStringView> values;
    qsizetype end = 0;
    bool empty = false;
};

// `at` is the "<" of the tag. E.g. `<a x="1" b:y='2'/>` gives name "a", attributes "x" and "b:y",
// values "1" and "2", and empty set.
StartTag startTagAt(QStringView markup, qsizetype at) {
    StartTag tag;
    qsizetype i = nameEnd(markup, at + 1);
    tag.name = markup.sliced(at + 1, i - at - 1);
    for (;;) {
        i = pastBlanks(markup, i);
        if (i >= markup.size() || markup[i] == u'>' || markup[i] == u'/')
            break;
        const qsizetype end = nameEnd(markup, i);
        tag.attributes.push_back(markup.sliced(i, end - i));
        i = pastBlanks(markup, end);
        // Skips the "=" and the blanks after it; the value's quote, single or double, is then the
        // character at `i`.
        i = pastBlanks(markup, i + 1); // past "="
        if (i >= markup.size())
            break;
        // A value's close is the next matching quote; an unclosed value runs to the end of the
        // markup, and entities are kept as written.
        const qsizetype close = markup.indexOf(markup[i], i + 1);
        tag.values.push_back(markup.sliced(i + 1, (close < 0 ? markup.size() : close) - i - 1));
        i = close < 0 ? markup.size() : close + 1;
    }
    // A "/" before ">" marks an element that opens and closes in one tag.
    tag.empty = i < markup.size() && markup[i] == u'/';
    const qsizetype close = markup.indexOf(u'>', i);
    tag.end = close < 0 ? markup.size() : close + 1;
    return tag;
}

// Where what begins at `at` with "<" ends when it is no start tag (a
// comment, CDATA, an instruction, an end tag); none for a start tag.
std::optional<qsizetype> otherMarkupEnd(QStringView markup, qsizetype at) {
    const auto past = [&](QStringView close) {
        const qsizetype found = markup.indexOf(close, at);
        // An unclosed construct runs to the end of the markup.
        return found < 0 ? markup.size() : found + close.size();
    };
    const QStringView rest = markup.sliced(at);
    if (rest.startsWith(u"<!--"))
        return past(u"-->");
    if (rest.startsWith(u"<![CDATA["))
        return past(u"]]>");
    if (rest.startsWith(u"<?"))
        return past(u"?>");
    // End tags and "<!" declarations such as DOCTYPE end at the next ">".
    if (rest.startsWith(u"<!") || rest.startsWith(u"</"))
        return past(u">");
    return std::nullopt;
}

// A character of a name's run in a value or a text: ASCII's name
// characters, and any beyond ASCII.
bool isNameCharacter(QChar c) {
    return c.isLetterOrNumber() || c == u'_' || c == u'-' || c == u'.' || c.unicode() >= 0x80;
}

// Calls `each` with each prefix a value or a text may name: a run of name
// characters before a colon that begins as a name does.
template <typename Each> void forEachNamedPrefix(QStringView text, Each&& each) {
    // Any non-name character starts a new run, and a colon reports the run before it. E.g. "a:b:c"
    // reports "a" and then "b"; "12:30" reports nothing, since "12" begins with a digit.
    qsizetype run = 0;
    for (qsizetype i = 0; i < text.size(); ++i) {
        if (text[i] == u':') {
            const QStringView name = text.sliced(run, i - run);
            if (!name.isEmpty() && !name.front().isDigit() && name.front() != u'-' &&
                name.front() != u'.')
                each(name);
            run = i + 1;
        } else if (!isNameCharacter(text[i])) {
            run = i + 1;
        }
    }
}

QString attributeValueText(QStringView value) {
    QString text;
    text.reserve(value.size());
    for (const QChar c : value) {
        switch (c.unicode()) {
        case u'&':
            text += u"&amp;";
            break;
        case u'<':
            text += u"&lt;";
            break;
        case u'"':
            text += u"&quot;";
            break;
        case u'\t':
            text += u"&#9;";
            break;
        case u'\n':
            text += u"&#10;";
            break;
        case u'\r':
            text += u"&#13;";
            break;
        default:
            text += c;
        }
    }
    return text;
}

} // namespace

bool IsDeclaration(QStringView name) {
    return name == u"xmlns" || name.startsWith(u"xmlns:");
}

QStringView DeclaredPrefix(QStringView declaration) {
    // "xmlns:" is six characters; a bare "xmlns" gives the empty prefix, the default namespace.
    return declaration.size() > 6 ? declaration.sliced(6) : QStringView();
}

QStringView PrefixOf(QStringView name) {
    const qsizetype colon = name.indexOf(u':');
    return colon < 0 ? QStringView() : name.first(colon);
}

QStringView LocalNameOf(QStringView name) {
    // With no colon, indexOf gives −1 and the whole name is the local name.
    return name.sliced(name.indexOf(u':') + 1);
}

QString DeclarationName(QStringView prefix) {
    return prefix.isEmpty() ? QStringLiteral("xmlns") : QStringLiteral("xmlns:") + prefix.toString();
}

void Declare(Scope& scope, const QList<std::pair<QString, QString>>& attributes) {
    for (const auto& [name, value] : attributes) {
        // The default namespace's declaration is stored under the empty prefix.
        if (IsDeclaration(name))
            scope.insert(DeclaredPrefix(name).toString(), value);
    }
}

std::optional<QString> Resolve(const Scope& own, const std::optional<Scope>& outer,
                               QStringView prefix) {
    if (prefix == u"xml")
        return kXmlNamespace.toString();
    // An entry in the element's own scope wins over the outer scope, even when its value is empty.
    if (const auto found = own.constFind(prefix.toString()); found != own.cend())
        return *found;
    if (!outer)
        return std::nullopt;
    return outer->value(prefix.toString());
}

QSet<QString> FreePrefixes(QStringView markup) {
    QSet<QString> free;
    // The prefixes each open element declares.
    std::vector<QSet<QStringView>> open;
    const auto declared = [&](QStringView prefix) {
        for (const QSet<QStringView>& level : open) {
            if (level.contains(prefix))
                return true;
        }
        return false;
    };
    const auto named = [&](QStringView prefix) {
        if (prefix != u"xml" && prefix != u"xmlns" && !declared(prefix))
            free.insert(prefix.toString());
    };
    // `textFrom` is where the previous construct ended, so the slice before each "<" is the text
    // between constructs.
    for (qsizetype at = markup.indexOf(u'<'), textFrom = 0; at >= 0 && at < markup.size();
         textFrom = at, at = markup.indexOf(u'<', at)) {
        // The text before the tag, in the scope of the elements open there.
        if (at > textFrom)
            forEachNamedPrefix(markup.sliced(textFrom, at - textFrom), named);
        if (markup.sliced(at).startsWith(u"<![CDATA[")) {
            const qsizetype end = otherMarkupEnd(markup, at).value_or(markup.size());
            // Nine is the length of "<![CDATA["; the three characters of "]]>" are left off the
            // scanned content.
            const qsizetype from = at + 9;
            forEachNamedPrefix(markup.sliced(from, std::max<qsizetype>(0, end - 3 - from)), named);
            at = end;
            continue;
        }
        // The pop comes before otherMarkupEnd skips the end tag, so an end tag is never read as a
        // start tag.
        if (markup.sliced(at).startsWith(u"</") && !open.empty())
            open.pop_back();
        if (const std::optional<qsizetype> end = otherMarkupEnd(markup, at)) {
            at = *end;
            continue;
        }
        const StartTag tag = startTagAt(markup, at);
        QSet<QStringView> own;
        for (const QStringView attribute : tag.attributes) {
            if (IsDeclaration(attribute))
                own.insert(DeclaredPrefix(attribute));
        }
        // Pushed before the element's own name is checked, so `<p:a xmlns:p="…">` counts p as
        // declared.
        open.push_back(std::move(own));
        // An unprefixed element checks the empty prefix, so an empty string in the result means
        // the default namespace is used without a declaration.
        if (!declared(PrefixOf(tag.name)))
            free.insert(PrefixOf(tag.name).toString());
        for (const QStringView attribute : tag.attributes) {
            const QStringView prefix = PrefixOf(attribute);
            // Unprefixed attributes are skipped: they never take the default namespace.
            if (!prefix.isEmpty() && !IsDeclaration(attribute) && prefix != u"xml" &&
                !declared(prefix))
                free.insert(prefix.toString());
        }
        // A declaration's value is a namespace's name, which names no prefix.
        for (size_t i = 0; i < tag.values.size(); ++i) {
            if (!IsDeclaration(tag.attributes[i]))
                forEachNamedPrefix(tag.values[i], named);
        }
        // An empty element closes at once, so its declarations do not reach the markup after it.
        if (tag.empty)
            open.pop_back();
        at = tag.end;
    }
    return free;
}

QSet<QString> NamedPrefixes(QStringView value) {
    QSet<QString> named;
    forEachNamedPrefix(value, [&](QStringView prefix) {
        if (prefix != u"xml" && prefix != u"xmlns")
            named.insert(prefix.toString());
    });
    return named;
}

QString WithNamedPrefixes(QStringView value,
                          const std::function<std::optional<QString>(QStringView)>& replace) {
    QString text;
    qsizetype copied = 0;
    // The replacement stands for the prefix and its colon together: for "a:b", returning "x:"
    // gives "x:b", and returning "x" gives "xb".
    forEachNamedPrefix(value, [&](QStringView prefix) {
        if (prefix == u"xml" || prefix == u"xmlns")
            return;
        std::optional<QString> written = replace(prefix);
        if (!written)
            return;
        // Each prefix is a view into `value`, so the pointer difference is its offset.
        const qsizetype at = prefix.data() - value.data();
        text += value.sliced(copied, at - copied);
        text += *written;
        copied = at + prefix.size() + 1;
    });
    // With no prefix replaced, the value is returned unchanged.
    if (copied == 0)
        return value.toString();
    text += value.sliced(copied);
    return text;
}

QString WithDeclarations(const QString& markup,
                         const QList<std::pair<QString, QString>>& declarations) {
    // The markup must begin with a start tag; declarations are added only to that first tag.
    const StartTag tag = startTagAt(markup, 0);
    QString added;
    for (const auto& [prefix, uri] : declarations) {
        const QString name = DeclarationName(prefix);
        bool own = false;
        for (const QStringView attribute : tag.attributes)
            own = own || attribute == name;
        // A declaration the tag already has is left as it stands, whatever its value.
        if (!own)
            added += u' ' + name + QStringLiteral("=\"") + attributeValueText(uri) + u'"';
    }
    if (added.isEmpty())
        return markup;
    // New declarations go straight after "<" and the element's name, before the tag's existing
    // attributes.
    const qsizetype nameEnds = 1 + tag.name.size();
    return markup.first(nameEnds) + added + markup.sliced(nameEnds);
}

} // namespace XmlNamespaces
