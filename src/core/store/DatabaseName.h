// SPDX-License-Identifier: GPL-3.0-or-later
// Copyright (C) 2026 The Kotrina developers
#pragma once

#include <QList>
#include <QPair>
#include <QString>
#include <optional>

// A database is named by the path of its file or by a PostgreSQL connection URI
// (postgresql://user:password@host:port/database?option=value, also postgres://). What the
// URI leaves out libpq takes from its own places: the PG* environment variables, the
// password file (~/.pgpass or PGPASSFILE) and its defaults (the local socket, the user's
// own name).
namespace DatabaseName {

// Whether name is a server URI rather than a file path.
bool isServer(const QString& name);

struct Server
{
    QString host; // empty: libpq's default (PGHOST, else the local socket)
    int port = -1; // -1: libpq's default
    QString database;
    QString user;
    QString password; // empty: the password file or PGPASSWORD
    QList<QPair<QString, QString>> options; // the query's key=value pairs, in order
};

// The parts of a server URI; nullopt (and why in error) for a URI that is not one.
std::optional<Server> parse(const QString& uri, QString* error = nullptr);
// The URI of server; without its password unless withPassword.
QString format(const Server& server, bool withPassword = true);
// What to show for name (titles, settings, messages): a path as it is, a URI without its
// password.
QString display(const QString& name);

} // namespace DatabaseName
