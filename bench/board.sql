-- The board the benchmarks run against: 100 users and @games active games spread over them,
-- named and described as the client writes them (UTF-8 names, CR LF in descriptions). Set
-- @games first. Owners are picked by rank, since a cluster hands out ids with gaps.
-- SPDX-License-Identifier: GPL-3.0-or-later
USE gamers;
INSERT INTO gamers.users (Login, Passwd, ip)
  SELECT CONCAT('user', seq), 'pw', CONCAT('10.0.', seq DIV 250, '.', seq MOD 250)
  FROM seq_1_to_100;
INSERT INTO gamers.games (gamename, user_id, ports, description, enabled)
  SELECT CONCAT(X'D093D0B5D180D0BED0B820', seq), owner.id, '27015-27020',
         CONCAT('Game number ', seq, X'0D0A', 'second line of the description'), 1
  FROM seq_1_to_1000000
  JOIN (SELECT id, ROW_NUMBER() OVER (ORDER BY id) AS n FROM gamers.users) AS owner
    ON owner.n = 1 + seq MOD 100
  WHERE seq <= @games;
