#pragma once

#include "config/StatusView.h"

#include <QStringList>

// Which inputs of a module carry video now, from its status registers: a
// module with live video loses its picture while it reboots for an update.
namespace LiveVideo
{
// The inputs with video present ("SDI link A", "SDI 1", "SDI"), in the order
// of the module's inputs; empty when none has video or the model reports no
// input status.
QStringList Inputs(int typeId, const StatusRegisters& regs);
// "KG000001 (SDI link A, SDI link B)": a module and its live inputs.
QString ModuleText(const QString& serial, const QStringList& inputs);
}
