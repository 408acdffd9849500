#pragma once

#include "engine/IdentityText.h"

#include <QValidator>

class QLineEdit;

// Lets a line edit take only what the module's identity field can store
// (IdentityText): a keystroke the field cannot hold is refused as it is typed.
class IdentityValidator : public QValidator
{
    Q_OBJECT

public:
    IdentityValidator(IdentityText::Field field, QObject* parent);
    State validate(QString& input, int& pos) const override;

private:
    IdentityText::Field mField;
};

// Applies the field's rule to an Info tab line edit: validator, maximum
// length and tooltip.
void ApplyIdentityRule(QLineEdit* edit, IdentityText::Field field);
