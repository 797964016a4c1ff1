// XML namespaces as another program's parts of a journal file use them: the
// reader reads the file without namespace processing and keeps those parts
// as written (attributes by qualified name, elements as their source), so
// what a prefix means where a part is written again is worked out here.
#pragma once

#include <QHash>
#include <QList>
#include <QSet>
#include <QString>
#include <QStringView>

#include <functional>
#include <optional>
#include <utility>

namespace XmlNamespaces {

// The namespaces in scope at an element: the URI each prefix is bound to,
// the default namespace's under the empty prefix (an empty URI for none).
using Scope = QHash<QString, QString>;

// Whether the attribute's name declares a namespace ("xmlns", "xmlns:p").
bool IsDeclaration(QStringView name);
// The prefix a declaration declares: empty for the default namespace.
QStringView DeclaredPrefix(QStringView declaration);
// The prefix of a qualified name; empty when it has none.
QStringView PrefixOf(QStringView name);
QStringView LocalNameOf(QStringView name);
// The name a declaration of the prefix has.
QString DeclarationName(QStringView prefix);

// The declarations among an element's attributes, added to `scope`.
void Declare(Scope& scope, const QList<std::pair<QString, QString>>& attributes);

// The URI of the prefix in `own` (an element's declarations) within
// `outer` (the scope around it): empty when neither binds it, none when
// `own` does not and `outer` is not known. "xml" is always bound.
std::optional<QString> Resolve(const Scope& own, const std::optional<Scope>& outer,
                               QStringView prefix);

// The prefixes the well-formed markup of an element uses, in its elements'
// and attributes' names, that no declaration within it binds: where it is
// written, those mean what the scope there binds them to. The empty prefix
// stands for the default namespace, used by an element's unprefixed name.
// A prefix its attributes' values or its text may name counts too (a run of
// name characters before a colon, "p" of ref="p:Thing"): some vocabularies
// name types and things so, by the bindings in scope.
QSet<QString> FreePrefixes(QStringView markup);

// The prefixes a value may name, as FreePrefixes counts them in values.
QSet<QString> NamedPrefixes(QStringView value);

// The value or text with each prefix it may name (as NamedPrefixes finds
// them) and its colon written as `replace` answers for the prefix: none
// leaves them as written.
QString WithNamedPrefixes(QStringView value,
                          const std::function<std::optional<QString>(QStringView)>& replace);

// The markup of an element with declarations added to its start tag, each
// (prefix, URI) one it does not make itself.
QString WithDeclarations(const QString& markup,
                         const QList<std::pair<QString, QString>>& declarations);

} // namespace XmlNamespaces
