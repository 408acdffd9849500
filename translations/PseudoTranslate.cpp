// Fills a translation source file with a pseudo-translation: every text
// about 40 % longer, its letters accented, its placeholders (%1, %n, %L1),
// mnemonics (&F), rich-text tags, entities and file patterns kept as they
// are. The window in this language shows where a longer language would not
// fit and which texts do not go through the translation.
//
//   calyx-pseudo-ts IN.ts OUT.ts LANGUAGE
#include <QCoreApplication>
#include <QDomDocument>
#include <QFile>
#include <QHash>
#include <QRegularExpression>
#include <QStringList>
#include <QTextStream>

#include <cmath>
#include <cstdio>

namespace
{

QChar Accented(QChar c)
{
    // Built once, on the first call. The two strings are paired by position, so a letter added to
    // one needs its partner at the same index in the other.
    static const QHash<QChar, QChar> map = [] {
        const QString plain = QStringLiteral("aceinosuyzACEINOSUYZ");
        const QString marked = QStringLiteral("áçéîñöšüýžÅÇÉÎÑÖŠÜÝŽ");
        QHash<QChar, QChar> m;
        for (int i = 0; i < plain.size(); ++i)
            m.insert(plain[i], marked[i]);
        return m;
    }();
    // A character without an entry, such as a digit or "t", comes back unchanged.
    return map.value(c, c);
}

// A word that a program reads (an option, a path, a file pattern, a key=value)
// keeps its letters.
bool Verbatim(const QString& word)
{
    static const QRegularExpression machine(QStringLiteral("^--?[a-z]|[*/\\\\=_]|^[A-Z0-9.-]{2,}$"));
    return machine.match(word).hasMatch();
}

// Copies protected pieces whole and accents the characters between them. Each branch leaves i on
// the last character it copied, because the loop's own increment then steps past it.
QString AccentWord(const QString& word)
{
    if (Verbatim(word))
        return word;
    QString out;
    for (int i = 0; i < word.size(); ++i) {
        const QChar c = word[i];
        if (c == u'%') {
            // %1 .. %99, %n, %L1
            int j = i + 1;
            if (j < word.size() && word[j] == u'L')
                ++j;
            if (j < word.size() && word[j] == u'n')
                ++j;
            else
                while (j < word.size() && word[j].isDigit())
                    ++j;
            // For "%L1" at i = 0, j passes the L and the digit and ends at 3, so three characters
            // are copied and i becomes 2. A "%" with nothing of the kind after it is copied alone.
            out += word.mid(i, j - i);
            i = j - 1;
        } else if (c == u'&' && i + 1 < word.size()) {
            static const QRegularExpression entity(QStringLiteral("^&[a-zA-Z]+;|^&#[0-9]+;"));
            const auto m = entity.match(word.mid(i));
            // "&File" has no entity, so "&F" is kept and the rest accented, giving "&Fîlé";
            // "&amp;" is copied with its full length of 5.
            const int len = m.hasMatch() ? int(m.capturedLength()) : 2;  // a mnemonic keeps its letter
            out += word.mid(i, len);
            i += len - 1;
        } else if (c == u'<') {
            const int end = word.indexOf(u'>', i);
            if (end < 0) {
                out += c;
                continue;
            }
            out += word.mid(i, end - i + 1);
            i = end;
        } else {
            out += Accented(c);
        }
    }
    return out;
}

QString PseudoLine(const QString& line)
{
    // A blank line gets no filler, so empty lines between paragraphs stay empty.
    if (line.trimmed().isEmpty())
        return line;
    static const QRegularExpression space(QStringLiteral("(\\s+)"));
    QString out;
    int last = 0;
    auto it = space.globalMatch(line);
    // Words are accented one at a time while the whitespace between them is copied exactly, double
    // spaces included.
    while (it.hasNext()) {
        const auto m = it.next();
        out += AccentWord(line.mid(last, m.capturedStart() - last)) + m.captured();
        last = int(m.capturedEnd());
    }
    out += AccentWord(line.mid(last));
    // About 40 % more, as words, so that wrapping text can still break.
    static const QString filler = QStringLiteral("ŀöřéɱ ïƥšûɱ ðöłöř šîţ åɱéţ çöñšéçţéţûř åðîƥîšçîñĝ éłîţ šéð ðö éîûšɱöð ţéɱƥöř");
    // A line of 10 characters gives extra = 4: one space and three letters of filler. The minimum
    // of 2 gives even a one-letter text a space and a letter. A very long line gains no more than
    // the whole filler.
    const int extra = std::max(2, int(std::lround(line.trimmed().size() * 0.4)));
    // The filler goes in before trailing whitespace, so a text that ends in a space still does.
    int end = out.size();
    while (end > 0 && out[end - 1].isSpace())
        --end;
    return out.left(end) + QLatin1Char(' ') + filler.left(extra - 1).trimmed() + out.mid(end);
}

QString Pseudo(const QString& text)
{
    // Handled line by line, so that every line grows by its own length and the number of lines
    // stays the same.
    QStringList lines = text.split(u'\n');
    for (QString& line : lines)
        line = PseudoLine(line);
    return lines.join(u'\n');
}

}

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    const QStringList args = app.arguments();
    // The program name counts as the first argument. Wrong usage returns 2, a file that cannot be
    // read or written returns 1.
    if (args.size() != 4) {
        std::fprintf(stderr, "usage: calyx-pseudo-ts IN.ts OUT.ts LANGUAGE\n");
        return 2;
    }
    QFile in(args[1]);
    QDomDocument doc;
    if (!in.open(QIODevice::ReadOnly) || !doc.setContent(&in)) {
        std::fprintf(stderr, "calyx-pseudo-ts: cannot read %s\n", qPrintable(args[1]));
        return 1;
    }
    doc.documentElement().setAttribute(QStringLiteral("language"), args[3]);
    const QDomNodeList messages = doc.elementsByTagName(QStringLiteral("message"));
    for (int i = 0; i < messages.size(); ++i) {
        QDomElement message = messages.at(i).toElement();
        const QString source = message.firstChildElement(QStringLiteral("source")).text();
        QDomElement old = message.firstChildElement(QStringLiteral("translation"));
        QDomElement translation = doc.createElement(QStringLiteral("translation"));
        if (message.attribute(QStringLiteral("numerus")) == QLatin1String("yes")) {
            // Both plural forms get the same text.
            for (int form = 0; form < 2; ++form) {
                QDomElement f = doc.createElement(QStringLiteral("numerusform"));
                f.appendChild(doc.createTextNode(Pseudo(source)));
                translation.appendChild(f);
            }
        } else {
            translation.appendChild(doc.createTextNode(Pseudo(source)));
        }
        // The new element takes the place of the old one, so the old text and the attributes of
        // the old element go with it.
        if (old.isNull())
            message.appendChild(translation);
        else
            message.replaceChild(translation, old);
    }
    // Opened only after the input was parsed, so an unreadable input leaves an existing output
    // file as it was.
    QFile out(args[2]);
    if (!out.open(QIODevice::WriteOnly | QIODevice::Truncate)) {
        std::fprintf(stderr, "calyx-pseudo-ts: cannot write %s\n", qPrintable(args[2]));
        return 1;
    }
    QTextStream stream(&out);
    doc.save(stream, 4);
    return 0;
}
