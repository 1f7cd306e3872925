-- The board's database "gamers" and the one account every client connects with.
-- The server needs lower_case_table_names=1: the client spells table names in several cases.
-- Tables are latin1 so that every byte is stored as the client sent it: game texts are UTF-8,
-- logins, passwords and IP addresses Windows-1251; the client connects with latin1 too.
-- SPDX-License-Identifier: GPL-3.0-or-later

CREATE DATABASE IF NOT EXISTS gamers CHARACTER SET latin1 COLLATE latin1_general_ci;
USE gamers;

-- Column order matters: the client reads "SELECT *" by position (id, Login, Passwd, ip).
CREATE TABLE IF NOT EXISTS users (
  id      INT UNSIGNED NOT NULL AUTO_INCREMENT,
  Login   VARCHAR(45)  NOT NULL,
  Passwd  VARCHAR(45)  NOT NULL,
  ip      VARCHAR(15)  NOT NULL DEFAULT '',
  PRIMARY KEY (id),
  UNIQUE KEY users_login (Login)
) ENGINE=InnoDB DEFAULT CHARSET=latin1 COLLATE=latin1_general_ci;

CREATE TABLE IF NOT EXISTS games (
  id          INT UNSIGNED NOT NULL AUTO_INCREMENT,
  gamename    VARCHAR(255) NOT NULL DEFAULT '',
  user_id     INT UNSIGNED NOT NULL,
  ports       VARCHAR(255) NOT NULL DEFAULT '',
  description TEXT         NOT NULL,
  enabled     TINYINT      NOT NULL DEFAULT 0,
  PRIMARY KEY (id),
  KEY games_user (user_id),
  KEY games_enabled (enabled)
) ENGINE=InnoDB DEFAULT CHARSET=latin1 COLLATE=latin1_general_ci;

-- The shared account may do what the client does and nothing more: read both tables,
-- register and edit users (never choosing an id), and manage games.
CREATE USER IF NOT EXISTS 'gamer'@'%' IDENTIFIED BY 'hdozy';
CREATE USER IF NOT EXISTS 'gamer'@'localhost' IDENTIFIED BY 'hdozy';
GRANT SELECT, INSERT (Login, Passwd, ip), UPDATE (Login, Passwd, ip) ON gamers.users TO 'gamer'@'%';
GRANT SELECT, INSERT (gamename, user_id, ports, description, enabled),
      UPDATE (gamename, ports, description, enabled), DELETE ON gamers.games TO 'gamer'@'%';
GRANT SELECT, INSERT (Login, Passwd, ip), UPDATE (Login, Passwd, ip) ON gamers.users TO 'gamer'@'localhost';
GRANT SELECT, INSERT (gamename, user_id, ports, description, enabled),
      UPDATE (gamename, ports, description, enabled), DELETE ON gamers.games TO 'gamer'@'localhost';
