#pragma once

#include <QString>

#include <memory>

class CSerialIF;

// The link for a port pattern: a port server's ports for a URL pattern
// (CRfc2217SerialIF), device nodes otherwise (CPosixSerialIF). Empty means
// PortPattern::Current().
std::unique_ptr<CSerialIF> CreateSerialLink(const QString& pattern = QString());
