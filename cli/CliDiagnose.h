#pragma once

#include <QStringList>

class ModuleSession;

// Why the installation cannot serve a module, in words, one line per file:
// the file and the reader's error text; empty when nothing is wrong.
// The catalogs below "<base>/types" that fail to load.
QStringList CatalogProblems(const QString& baseDir);
// The module type description of the connected module's release, when the
// module has a type but no description could be read.
QStringList DescriptionProblems(ModuleSession& session);
