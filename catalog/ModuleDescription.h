#pragma once

#include <QString>

class CModuleInfo;
class CModuleTypeXMLIF;

// Replaces the module's FPGA tree with the one described by the module type
// file at path, and takes the type, FPGA id and address it declares. A failed
// load leaves no FPGA; its error text is taken from the reader and dropped.
// The reader is not owned; a null reader only clears the tree.
void LoadModuleDescription(CModuleInfo& module, CModuleTypeXMLIF* reader, const QString& path);
