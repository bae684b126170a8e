-- T_REUT: Reuse and point-event tables, overflow scratch tables, PMO_ACTIF, the lock
-- table without key, the two "declassified" labels.
-- Run statement by statement in autocommit: a failing statement is reported
-- and the next one runs. Every reference row is deleted before it is
-- inserted, so the script can run again over what an earlier run left.

CREATE TABLE IF NOT EXISTS t_evt_ptm (
    code_ptm integer NOT NULL DEFAULT 0,
    date_ev timestamp without time zone NOT NULL,
    type_ev character varying(2) NOT NULL,
    com_ev text,
    finalite character varying(2) NOT NULL DEFAULT '1',
    declass_evt character varying(1),
    CONSTRAINT pk_t_evt_ptm PRIMARY KEY (code_ptm, date_ev, type_ev, finalite)
);
CREATE TABLE IF NOT EXISTS t_reut (
    s_id character varying(12) NOT NULL,
    type_ouvrage character varying(5) NOT NULL,
    type_ouvrage_loc character varying(1) NOT NULL,
    type_reut character varying(4) NOT NULL,
    annee smallint NOT NULL DEFAULT 0,
    valeur_reut double precision DEFAULT 0,
    CONSTRAINT pk_t_reut PRIMARY KEY (s_id, type_ouvrage, type_ouvrage_loc, type_reut, annee)
);
DROP TABLE IF EXISTS p_evt_ptm CASCADE;
CREATE TABLE p_evt_ptm (
    pmo_code character varying(10) NOT NULL,
    s_id character varying(12) NOT NULL,
    type_ouvrage_loc character varying(1) NOT NULL DEFAULT '3',
    date_ev timestamp without time zone NOT NULL,
    type_ev character varying(2) NOT NULL,
    com_ev text,
    finalite character varying(2) NOT NULL DEFAULT '1',
    CONSTRAINT pk_p_evt_ptm PRIMARY KEY (pmo_code, s_id, type_ouvrage_loc, date_ev, type_ev, finalite)
);
DROP TABLE IF EXISTS p_reut CASCADE;
CREATE TABLE p_reut (
    s_id character varying(12) NOT NULL,
    type_ouvrage character varying(5) NOT NULL,
    type_ouvrage_loc character varying(1) NOT NULL,
    type_reut character varying(4) NOT NULL,
    annee smallint NOT NULL DEFAULT 0,
    valeur_reut double precision DEFAULT 0,
    CONSTRAINT pk_p_reut PRIMARY KEY (s_id, type_ouvrage, type_ouvrage_loc, type_reut, annee)
);
ALTER TABLE t_pt_mesure ADD COLUMN IF NOT EXISTS pmo_actif character varying(1) DEFAULT 'O';
CREATE TABLE IF NOT EXISTS p_do (
    nom_poste character varying(50) NOT NULL,
    code_do integer NOT NULL DEFAULT 0,
    date_do timestamp without time zone NOT NULL,
    combl smallint,
    evt character varying(1),
    evt1 character varying(1),
    evt2 character varying(1),
    mode_surv character varying(1),
    vol_do double precision,
    flux_do double precision,
    tps_do double precision,
    vol_a2 double precision,
    vol_a3 double precision,
    conc_a2 double precision,
    conc_a3 double precision,
    conc_a3n1 double precision,
    flux_a3 double precision,
    flux_a2 double precision,
    pourcent_surv double precision DEFAULT 0,
    CONSTRAINT pk_p_do PRIMARY KEY (nom_poste, code_do, date_do)
);
CREATE TABLE IF NOT EXISTS p_conca3n1 (
    nom_poste character varying(50) NOT NULL,
    conc double precision DEFAULT 0,
    annee smallint NOT NULL DEFAULT 0,
    CONSTRAINT pk_p_conca3n1 PRIMARY KEY (nom_poste, annee)
);
CREATE TABLE IF NOT EXISTS p_do_an (
    nom_poste character varying(50) NOT NULL,
    code_do integer NOT NULL DEFAULT 0,
    annee smallint NOT NULL DEFAULT 0,
    nb_vol double precision,
    total_vol double precision,
    CONSTRAINT pk_p_do_an PRIMARY KEY (nom_poste, code_do, annee)
);
ALTER TABLE t_gest_step DROP CONSTRAINT IF EXISTS pk_t_gest_step;
DELETE FROM L_LIB_SPE WHERE (LIB_ID IN ('D','R'));
INSERT INTO L_LIB_SPE (LIB_ID,LIB_LIBELLE) VALUES ('D','Déclassé (Oui)');
INSERT INTO L_LIB_SPE (LIB_ID,LIB_LIBELLE) VALUES ('R','Déclassé (Non)');
