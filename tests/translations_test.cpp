// The German catalogue is finished: every text the programs show (as the
// build extracts them from the code) has a German translation.
#include <QDomDocument>
#include <QFile>
#include <QMap>
#include <QSet>
#include <QString>

#include <gtest/gtest.h>

namespace
{

// (context, source) -> translation, of every message of a translation source file.
QMap<QPair<QString, QString>, QString> Messages(const QString& path, bool* ok)
{
    QMap<QPair<QString, QString>, QString> messages;
    QFile file(path);
    QDomDocument doc;
    *ok = file.open(QIODevice::ReadOnly) && doc.setContent(&file);
    // A failed load is not reported from here on, so callers must look at *ok before they trust
    // the map.
    const QDomNodeList contexts = doc.elementsByTagName(QStringLiteral("context"));
    for (int i = 0; i < contexts.size(); ++i) {
        const QDomElement context = contexts.at(i).toElement();
        const QString name = context.firstChildElement(QStringLiteral("name")).text();
        for (QDomElement m = context.firstChildElement(QStringLiteral("message")); !m.isNull();
             m = m.nextSiblingElement(QStringLiteral("message"))) {
            const QDomElement translation = m.firstChildElement(QStringLiteral("translation"));
            // A type such as "unfinished" means the translation does not count; it is stored as an
            // empty string even when it has text.
            const bool finished = translation.attribute(QStringLiteral("type")).isEmpty();
            // The context is part of the key, since the same text can be translated differently
            // elsewhere. A repeated key keeps the last message.
            messages.insert({name, m.firstChildElement(QStringLiteral("source")).text()},
                            finished ? translation.text() : QString());
        }
    }
    return messages;
}

TEST(TranslationsTest, EveryTextOfTheProgramsHasAFinishedGermanTranslation)
{
    bool extractedOk = false;
    bool germanOk = false;
    const auto extracted = Messages(QStringLiteral(CALYX_BUILD_DIR "/translations/calyx_extracted.ts"), &extractedOk);
    const auto german = Messages(QStringLiteral(CALYX_SOURCE_DIR "/translations/calyx_de.ts"), &germanOk);
    ASSERT_TRUE(extractedOk && germanOk);
    // A nearly empty extraction would leave the loop little to check, and the test would pass for
    // nothing.
    ASSERT_GT(extracted.size(), 500);
    QStringList missing;
    // value() gives an empty string for an unknown key, so absent, unfinished and blank
    // translations are all reported. German entries without an extracted text are not looked at.
    for (auto it = extracted.cbegin(); it != extracted.cend(); ++it)
        if (german.value(it.key()).isEmpty())
            missing << it.key().first + QStringLiteral(": ") + it.key().second;
    EXPECT_TRUE(missing.isEmpty()) << missing.size() << " texts without German:\n"
                                   << missing.join(QLatin1Char('\n')).toStdString();
}

}
