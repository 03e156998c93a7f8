-- The tables of the Kalvira online service, in Windows-1251 like the program's own
-- connection. Running this again keeps existing tables and their rows and renews the
-- chat's rules.
-- Run it inside the service schema: kalvira-admin schema, or
--   mariadb --default-character-set=utf8mb4 SCHEMA < online/service_schema.sql

-- The chat feed: the newest rows (largest id) are shown first. The rules below keep a
-- nick to 291 characters and a message to 1024; both columns hold more, so that a
-- session whose sql_mode cuts an over-long value to the column instead of refusing it
-- still hands the rule a value it refuses.
CREATE TABLE IF NOT EXISTS ut_messages (
  id INT UNSIGNED NOT NULL AUTO_INCREMENT,
  `user` VARCHAR(292) NOT NULL,
  message TEXT NOT NULL,
  PRIMARY KEY (id)
) ENGINE=InnoDB DEFAULT CHARSET=cp1251;

-- Accounts of the personal cabinet. password holds the Base64 cipher text of the
-- program's credential cipher, never the password; the login compares cipher texts.
-- An e-mail address is unique regardless of letter case, as the login matches it.
CREATE TABLE IF NOT EXISTS ut_users (
  id INT UNSIGNED NOT NULL AUTO_INCREMENT,
  email VARCHAR(255) NOT NULL,
  password VARCHAR(255) NOT NULL,
  is_banned TINYINT NOT NULL DEFAULT 0,
  PRIMARY KEY (id),
  UNIQUE KEY email (email)
) ENGINE=InnoDB DEFAULT CHARSET=cp1251;

-- Plug-ins offered in the cabinet; size in kilobytes.
CREATE TABLE IF NOT EXISTS ut_plugins (
  id INT UNSIGNED NOT NULL AUTO_INCREMENT,
  name VARCHAR(255) NOT NULL,
  size INT UNSIGNED NOT NULL,
  version VARCHAR(255) NOT NULL,
  link VARCHAR(1024) NOT NULL,
  PRIMARY KEY (id)
) ENGINE=InnoDB DEFAULT CHARSET=cp1251;

-- The newest version per product line; the program asks for id_main 0. version has 8
-- decimal digits: major, minor, 6-digit build (50091215 is 5.0 BUILD 091215).
CREATE TABLE IF NOT EXISTS ut_versions (
  id_main INT NOT NULL,
  version INT UNSIGNED NOT NULL,
  link VARCHAR(1024) NOT NULL,
  PRIMARY KEY (id_main)
) ENGINE=InnoDB DEFAULT CHARSET=cp1251;

-- When each nick last posted; only the rule below writes here (kalvira-admin's
-- "message post" clears a nick's row first). A TIMESTAMP is kept in UTC, so a
-- session's time_zone cannot move it.
CREATE TABLE IF NOT EXISTS ut_nick_waits (
  `user` VARCHAR(291) NOT NULL,
  sent TIMESTAMP(6) NULL,
  PRIMARY KEY (`user`)
) ENGINE=InnoDB DEFAULT CHARSET=cp1251;

-- The chat's rules, enforced for every account that may insert, whatever its session
-- sets. The message window allows a nick of an account's address (up to 255
-- characters) in the hidden mode's 36 characters of markup, a message of 1024
-- characters, and one message per nick a minute. The rule waits 59 seconds, not 60:
-- the window's countdown starts after the server has answered and its timer may tick
-- a little early, so a second of grace keeps the program's own sends clear of it.
-- SYSDATE, unlike NOW, is the server's clock: a session can set its own timestamp.
-- The trigger runs with the privileges of the account that created it (its definer):
-- keep that account, or run this file again as its successor.
DELIMITER //
CREATE OR REPLACE TRIGGER ut_messages_rules BEFORE INSERT ON ut_messages FOR EACH ROW
BEGIN
  DECLARE last_sent TIMESTAMP(6) DEFAULT NULL;
  IF CHAR_LENGTH(NEW.`user`) > 291 OR CHAR_LENGTH(NEW.message) > 1024 THEN
    SIGNAL SQLSTATE '45000'
      SET MESSAGE_TEXT = 'Kalvira chat: the nick or the message is longer than the chat allows';
  END IF;
  -- The row of the nick, made when missing, is locked until the insert ends, so two
  -- sessions posting under one nick at the same moment take turns.
  INSERT INTO ut_nick_waits (`user`, sent) VALUES (NEW.`user`, NULL)
    ON DUPLICATE KEY UPDATE `user` = `user`;
  SELECT sent INTO last_sent FROM ut_nick_waits WHERE `user` = NEW.`user` FOR UPDATE;
  IF last_sent IS NOT NULL AND last_sent > SYSDATE(6) - INTERVAL 59 SECOND THEN
    SIGNAL SQLSTATE '45000'
      SET MESSAGE_TEXT = 'Kalvira chat: one message per nick a minute';
  END IF;
  UPDATE ut_nick_waits SET sent = SYSDATE(6) WHERE `user` = NEW.`user`;
END//
DELIMITER ;
