#pragma once

#include <QString>
#include <QStringList>

#include <vector>

class CConfigBlockIF;
struct CSettingDef;

// Compares the settings of one model from two sides: the connected module,
// a settings file or the factory defaults. Every setting gives a row with
// both raw codes and the texts of the page's list; a value no list entry
// stands for is "Code N". Two values are the same when the module would
// hold the same bits (a file's 5 in a 2-bit field is written as 1).
namespace SettingsDiff
{

struct Row
{
    QString group; // the model ("KITE-3G", ...)
    QString key;   // the settings file key ("_inputVideoFormat")
    int left = 0;
    int right = 0;
    QString leftText;  // entry text, or "Code N"
    QString rightText;
    bool leftInList = true; // the list offers the value
    bool rightInList = true;
    bool differs = false;
};

struct Result
{
    bool ok = true;
    QString error; // why nothing could be compared (ok false)
    QStringList groups; // the models compared
    std::vector<Row> rows; // every setting, in settings file order
    // What the comparison left out or could not show exactly, in words
    // (keys the model does not have, values outside their lists).
    QStringList notes;

    int DifferingCount() const;
    std::vector<Row> DifferingRows() const;
};

// "Progressive", or "Code N" for a value the list does not offer.
QString ValueText(const CSettingDef& def, int value);
// The value as the configuration word holds it (masked to the field's bits;
// 0 or 1 for a switch).
int WordValue(const CSettingDef& def, int value);

// Two blocks of the same model, setting by setting.
Result Compare(const CConfigBlockIF& left, const CConfigBlockIF& right);
// The module's block (left) against the model's group of a settings file.
Result ModuleAgainstFile(const CConfigBlockIF& module, const QString& fileName);
// The module's block against the model's factory defaults.
Result ModuleAgainstDefaults(const CConfigBlockIF& module);
// Two settings files: every model both hold.
Result FileAgainstFile(const QString& leftFile, const QString& rightFile);

// The rows for a side-by-side view: differing rows first, each part in
// settings file order.
std::vector<Row> DifferingFirst(const std::vector<Row>& rows);

}
