/*
 * Binds an identity field's text rules to a Qt line edit: the validator, the length limit and the
 * tooltip all ask IdentityText about the same field.
 */
#include "pages/IdentityFieldInput.h"

#include <QLineEdit>

IdentityValidator::IdentityValidator(IdentityText::Field field, QObject* parent)
    : QValidator(parent)
    , mField(field)
{
}

QValidator::State IdentityValidator::validate(QString& input, int&) const
{
    switch (IdentityText::StateWhileTyping(mField, input)) {
    case IdentityText::TypingState::Acceptable: return Acceptable;
    case IdentityText::TypingState::Intermediate: return Intermediate;
    case IdentityText::TypingState::Invalid: break;
    }
    return Invalid;
}

void ApplyIdentityRule(QLineEdit* edit, IdentityText::Field field)
{
    // Parented to the edit, because setValidator() takes no ownership; Qt deletes both together.
    edit->setValidator(new IdentityValidator(field, edit));
    edit->setMaxLength(IdentityText::MaxLength(field));
    edit->setToolTip(IdentityText::Rule(field));
}
