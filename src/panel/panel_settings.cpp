/*
 * Turns the build's panel macros into QString functions, so other code needs only the header; a
 * build without the cipher passphrase macro stops at the #error.
 */
#include "panel/panel_settings.h"

#ifndef QUNO_PANEL_CIPHER_PASSPHRASE
#error "panel settings come from cmake/panel.cmake"
#endif

QString panelCipherPassphrase() { return QStringLiteral(QUNO_PANEL_CIPHER_PASSPHRASE); }
QString panelSigningPassphrase() { return QStringLiteral(QUNO_PANEL_SIGNING_PASSPHRASE); }

QStringList defaultPanelBases() {
    QStringList out;
    for (const QString &host : {QStringLiteral(QUNO_PANEL_HOST1), QStringLiteral(QUNO_PANEL_HOST2),
                                QStringLiteral(QUNO_PANEL_HOST3)}) {
        out << QStringLiteral("https://%1/api").arg(host) << QStringLiteral("http://%1/api").arg(host);
    }
    return out;
}

// The preprocessor joins adjacent literals here, so the host macro must be a quoted text without a
// scheme.
QString panelWebSite() { return QStringLiteral("https://" QUNO_PANEL_HOST1); }
QString brandAddress() { return QStringLiteral(QUNO_BRAND_URL); }
QString brandKeyX() { return QStringLiteral(QUNO_BRAND_KEY_X); }
QString brandKeyY() { return QStringLiteral(QUNO_BRAND_KEY_Y); }
