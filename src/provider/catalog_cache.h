#pragma once
// The disk cache of list catalogues: one folder per list under the cache root,
// one "<part>.json" file per part, {"at":<ms>,"items":[cut rows]}.
//
// Every function here does file work and may block: run them as background
// jobs. None of them throws; a failure is an empty result or false.

#include "provider/catalog.h"
#include "provider/xtream_login.h"

#include <QByteArray>
#include <QHash>
#include <QString>

#include <array>
#include <atomic>
#include <optional>

class CatalogCache {
public:
    // The list's key: the first 16 lower-case hex digits of the SHA-1 of
    // "server|username|password" (UTF-8). It names the cache folder.
    static QString listKey(const XtreamLogin &login);

    // root + "/" + key; empty when the root is empty (no disk cache).
    static QString folderFor(const QString &root, const QString &key);
    static QString fileFor(const QString &folder, CatalogPart part);

    // The bytes of one part's file: {"at":N,"items":<rows>} without white space.
    static QByteArray fileBytes(qint64 atMs, const QByteArray &rowsJson);

    struct Read {
        std::array<CatalogItems, 6> items;  // in kCatalogParts order
        qint64 atMs = 0;                    // the "at" the six files share
    };
    // All six parts, or nothing: a missing, unreadable or malformed file (or
    // folder), or files of two writes (their "at" differ), make the whole
    // cache a miss. Nothing is repaired or deleted.
    static std::optional<Read> read(const QString &folder);

    // Writes all six parts with one "at", into a folder of their own beside
    // the list's ("<folder>.set"), which then takes the list folder's place in
    // one step. When a part is missing nothing is written; when anything
    // fails the previous set stays as it was.
    static bool write(const QString &folder, const QHash<QString, QByteArray> &parts, qint64 atMs);


    // One part's cut rows (a compact JSON array) in a file of its own under
    // "<root>/.staging", written while the part is parsed so that the rows
    // are never all held in memory. The file is removed with the last owner.
    class StagedRows {
    public:
        explicit StagedRows(QString path) : m_path(std::move(path)) {}
        ~StagedRows();
        StagedRows(const StagedRows &) = delete;
        StagedRows &operator=(const StagedRows &) = delete;
        const QString &path() const { return m_path; }

    private:
        QString m_path;
    };
    // A fresh, unused staging file name for a part of the list `key`
    // (creating the staging folder); empty when the root is empty or the
    // folder cannot be made.
    static QString newStagingPath(const QString &root, const QString &key, CatalogPart part);

    // Removes staging files left by processes that are gone (a crash, say);
    // files of running processes stay.
    static void sweepStaging(const QString &root);

    // As write(), with each part's rows taken from its staged file (in
    // kCatalogParts order) and copied into place piece by piece.
    static bool writeStaged(const QString &folder, const std::array<QString, 6> &rowsFiles, qint64 atMs);

    // Deletes the folder and everything in it; false when that failed.
    static bool remove(const QString &folder);

private:
    // Writes each part's file with `writePart` into the new set's folder, then
    // switches it in; on any failure the new set is removed.
    template <typename WritePart>
    static bool writeSet(const QString &folder, qint64 atMs, WritePart writePart);
};
