-- The lab database's roles for the laptops that push their check registers.
--
-- Run by the lab's administrator (a role that may create roles), connected to the lab
-- database, once morvane-sync --setup-lab has made the tables, and again after an upgrade of
-- Morvane that migrates them:
--
--     psql "host=lab-db dbname=lab user=admin" -v laptop=laptop_a -f lab_roles.sql
--     psql "host=lab-db dbname=lab user=admin" -c '\password laptop_a'
--
-- morvane_laptop (it cannot log in) holds the rights: INSERT and SELECT on the tables, SELECT
-- on the views, nothing more, so no laptop can change or remove what the lab holds. Each laptop
-- logs in with a role of its own that is a member of it (-v laptop=NAME; without it only the
-- group is set up). The laptop keeps its password in ~/.pgpass, never in its settings.
\set ON_ERROR_STOP on

SELECT NOT EXISTS (SELECT 1 FROM pg_roles WHERE rolname = 'morvane_laptop') AS missing_group \gset
\if :missing_group
CREATE ROLE morvane_laptop NOLOGIN;
\endif

REVOKE ALL ON ALL TABLES IN SCHEMA morvane FROM morvane_laptop;
GRANT CONNECT ON DATABASE :"DBNAME" TO morvane_laptop;
GRANT USAGE ON SCHEMA morvane TO morvane_laptop;
GRANT SELECT, INSERT ON morvane.registers, morvane.series, morvane.measurements,
    morvane.checks, morvane.check_measurements, morvane.events TO morvane_laptop;
GRANT SELECT ON morvane.schema_version, morvane.series_state, morvane.live_measurements
    TO morvane_laptop;

\if :{?laptop}
SELECT NOT EXISTS (SELECT 1 FROM pg_roles WHERE rolname = :'laptop') AS missing_laptop \gset
\if :missing_laptop
CREATE ROLE :"laptop" LOGIN;
\endif
GRANT morvane_laptop TO :"laptop";
\endif
