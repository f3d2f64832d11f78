#pragma once
// Provider rows for the catalogue tests, kept out of the test source because
// moc trips over raw strings holding brackets.

#include <QByteArray>

// A small mixed catalogue with the awkward values providers send.
inline const QByteArray kVodRows = R"([
  {"num": 1, "name": "  Matrix (1999) [4K] ", "stream_id": 101, "stream_icon": "http://i/1.jpg",
   "category_id": "5", "rating": 7.5, "container_extension": "mkv", "added": "1600000000",
   "cast": "", "actors": "Keanu", "director": null, "directors": "Wachowski", "tmdb": "0",
   "tmdb_id": " 603 ", "year": "1899", "release_date": "1999-03-31", "youtube_trailer": "x",
   "extra": {"deep": [1, 2, {"a": null}]}},
  {"name": "Caf\u00e9 \u0022Noir\u0022 2011", "stream_id": "102", "added": 1.5e9, "rating": 8,
   "category_id": [1, 2], "tmdb": -5, "year": 2019.7},
  17, "text", null, [1],
  {}
])";
