#pragma once

#include <QWebEngineProfile>

// The profile every page of the program browses in: off the record, so
// nothing is kept on disk between runs; PDFs shown inline; pop-ups only from
// a user's click.
class PrivateProfile : public QWebEngineProfile
{
    Q_OBJECT

public:
    explicit PrivateProfile(QObject *parent = nullptr);
};
