#pragma once
// Constants of the build for the reseller panel and partner branding
// (set in cmake/panel.cmake). The passphrases are secrets: never log them.

#include <QString>
#include <QStringList>

QString panelCipherPassphrase();
QString panelSigningPassphrase();
// https and then http for each of the three panel hosts, each ending in "/api".
QStringList defaultPanelBases();
// The panel's web site (the first host), also the default activation address.
QString panelWebSite();
// Where brand descriptions are published; empty in a build without branding.
QString brandAddress();
// The brand signature key: x and y of a P-256 point, unpadded base64url.
QString brandKeyX();
QString brandKeyY();
