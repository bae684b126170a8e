-- Base schema of the Quendal database: every table of the current version,
-- created empty. Each table is dropped (with its indexes and sequence) before
-- it is created again, so running the script twice leaves the same schema.
-- Names are written in lower case, unquoted: the program's upper-case SQL
-- names the same objects. No foreign keys, no constraints but primary keys.
-- The script inserts no rows.
--
-- Run statement by statement in autocommit: a failing statement is reported
-- and the next one runs.

-- BASE_STATUT
DROP TABLE IF EXISTS base_statut CASCADE;
CREATE TABLE base_statut (
    id smallint NOT NULL DEFAULT 0,
    base_version character varying(10),
    base_com text,
    base_date timestamp without time zone,
    CONSTRAINT pk_base_statut PRIMARY KEY (id)
);

-- C_CHEMIN
DROP TABLE IF EXISTS c_chemin CASCADE;
CREATE TABLE c_chemin (
    id character varying(12) NOT NULL,
    chemin character varying(255),
    CONSTRAINT pk_c_chemin PRIMARY KEY (id)
);

-- C_CONFORMITE_T1
DROP TABLE IF EXISTS c_conformite_t1 CASCADE;
CREATE TABLE c_conformite_t1 (
    champ character varying(20) NOT NULL,
    dx smallint DEFAULT 0,
    dy smallint DEFAULT 0,
    CONSTRAINT pk_c_conformite_t1 PRIMARY KEY (champ)
);

-- C_CONFORMITE_T2
DROP TABLE IF EXISTS c_conformite_t2 CASCADE;
CREATE TABLE c_conformite_t2 (
    champ character varying(20) NOT NULL,
    dx smallint DEFAULT 0,
    dy smallint DEFAULT 0,
    CONSTRAINT pk_c_conformite_t2 PRIMARY KEY (champ)
);

-- C_CONFORMITE_T3
DROP TABLE IF EXISTS c_conformite_t3 CASCADE;
CREATE TABLE c_conformite_t3 (
    champ character varying(20) NOT NULL,
    dx smallint DEFAULT 0,
    dy smallint DEFAULT 0,
    CONSTRAINT pk_c_conformite_t3 PRIMARY KEY (champ)
);

-- C_CONFORMITE_T4
DROP TABLE IF EXISTS c_conformite_t4 CASCADE;
CREATE TABLE c_conformite_t4 (
    champ character varying(20) NOT NULL,
    dx smallint DEFAULT 0,
    dy smallint DEFAULT 0,
    CONSTRAINT pk_c_conformite_t4 PRIMARY KEY (champ)
);

-- C_CONFORMITE_T5
DROP TABLE IF EXISTS c_conformite_t5 CASCADE;
CREATE TABLE c_conformite_t5 (
    champ character varying(20) NOT NULL,
    dx smallint DEFAULT 0,
    dy smallint DEFAULT 0,
    CONSTRAINT pk_c_conformite_t5 PRIMARY KEY (champ)
);

-- C_CONFORMITE_T6
DROP TABLE IF EXISTS c_conformite_t6 CASCADE;
CREATE TABLE c_conformite_t6 (
    champ character varying(20) NOT NULL,
    dx smallint DEFAULT 0,
    dy smallint DEFAULT 0,
    CONSTRAINT pk_c_conformite_t6 PRIMARY KEY (champ)
);

-- C_CONFORMITE_T7
DROP TABLE IF EXISTS c_conformite_t7 CASCADE;
CREATE TABLE c_conformite_t7 (
    champ character varying(20) NOT NULL,
    dx smallint DEFAULT 0,
    dy smallint DEFAULT 0,
    CONSTRAINT pk_c_conformite_t7 PRIMARY KEY (champ)
);

-- J_PMO_PARAM
DROP TABLE IF EXISTS j_pmo_param CASCADE;
CREATE TABLE j_pmo_param (
    code_ptm integer NOT NULL DEFAULT 0,
    code_param character varying(5) NOT NULL,
    etat character varying(1) DEFAULT 'N',
    CONSTRAINT pk_j_pmo_param PRIMARY KEY (code_ptm, code_param)
);

-- L_AGENCES
DROP INDEX IF EXISTS idx_l_agences_code_sand CASCADE;
DROP TABLE IF EXISTS l_agences CASCADE;
CREATE TABLE l_agences (
    ag_id character varying(2) NOT NULL,
    ag_nom character varying(30),
    ag_code character varying(3),
    code_sand character varying(17),
    CONSTRAINT pk_l_agences PRIMARY KEY (ag_id)
);
CREATE INDEX idx_l_agences_code_sand ON l_agences USING btree (code_sand);

-- L_AR_NAT
DROP TABLE IF EXISTS l_ar_nat CASCADE;
CREATE TABLE l_ar_nat (
    ar_libelle character varying(35),
    etat character varying(1) DEFAULT 'O',
    legis character varying(1) DEFAULT 'e',
    ordre smallint DEFAULT 0,
    ar_id character varying(2) NOT NULL,
    CONSTRAINT pk_l_ar_nat PRIMARY KEY (ar_id)
);

-- L_COMMUNES
DROP INDEX IF EXISTS idx_l_communes_dep CASCADE;
DROP INDEX IF EXISTS idx_l_communes_reg CASCADE;
DROP INDEX IF EXISTS idx_l_communes_bassin CASCADE;
DROP INDEX IF EXISTS idx_l_communes_nom CASCADE;
DROP TABLE IF EXISTS l_communes CASCADE;
CREATE TABLE l_communes (
    numero character varying(5) NOT NULL,
    dep character varying(3),
    reg character varying(4),
    typenom character varying(9),
    artcom character varying(7),
    nomcom character varying(39),
    artmcom character varying(9),
    nommcom character varying(48),
    nom character varying(50),
    bassin character varying(2),
    nommin character varying(50),
    CONSTRAINT pk_l_communes PRIMARY KEY (numero)
);
CREATE INDEX idx_l_communes_dep ON l_communes USING btree (dep);
CREATE INDEX idx_l_communes_reg ON l_communes USING btree (reg);
CREATE INDEX idx_l_communes_bassin ON l_communes USING btree (bassin);
CREATE INDEX idx_l_communes_nom ON l_communes USING btree (nom);

-- L_DEPTM
DROP INDEX IF EXISTS idx_l_deptm_d_region CASCADE;
DROP TABLE IF EXISTS l_deptm CASCADE;
CREATE TABLE l_deptm (
    d_id character varying(3) NOT NULL,
    d_nom character varying(30),
    d_region character varying(3),
    d_lab1 character varying(40),
    CONSTRAINT pk_l_deptm PRIMARY KEY (d_id)
);
CREATE INDEX idx_l_deptm_d_region ON l_deptm USING btree (d_region);

-- L_DIRECTIVES
DROP SEQUENCE IF EXISTS l_directives_numero_seq CASCADE;
DROP TABLE IF EXISTS l_directives CASCADE;
CREATE SEQUENCE l_directives_numero_seq INCREMENT 1 START 1 MINVALUE 1 MAXVALUE 2147483647 CACHE 1;
CREATE TABLE l_directives (
    ar_block character varying(1),
    ar_c_dbo character varying(10),
    ar_c_dco character varying(10),
    ar_c_mes character varying(10),
    ar_c_n character varying(10),
    ar_c_p character varying(10),
    ar_capn_max double precision,
    ar_capn_min double precision,
    ar_e_m character varying(1),
    ar_e_n character varying(1),
    ar_e_p character varying(1),
    ar_m character varying(1),
    ar_n character varying(1),
    ar_p character varying(1),
    ar_pe_max double precision,
    ar_pe_min double precision,
    ar_ppa_max double precision,
    ar_ppa_min double precision,
    ar_r_dbo character varying(10),
    ar_r_dco character varying(10),
    ar_r_mes character varying(10),
    ar_r_n character varying(10),
    ar_r_p character varying(10),
    ar_rd_dbo character varying(10),
    ar_rd_dco character varying(10),
    ar_rd_mes character varying(10),
    numero integer NOT NULL DEFAULT nextval('l_directives_numero_seq'::regclass),
    ar_code character varying(2),
    CONSTRAINT pk_l_directives PRIMARY KEY (numero)
);

-- L_DOCUMENTS
DROP TABLE IF EXISTS l_documents CASCADE;
CREATE TABLE l_documents (
    code_document character varying(12) NOT NULL,
    libelle character varying(100),
    type character varying(3),
    CONSTRAINT pk_l_documents PRIMARY KEY (code_document)
);

-- L_ETOU
DROP TABLE IF EXISTS l_etou CASCADE;
CREATE TABLE l_etou (
    etou character varying(2) NOT NULL,
    CONSTRAINT pk_l_etou PRIMARY KEY (etou)
);

-- L_FINALITE
DROP TABLE IF EXISTS l_finalite CASCADE;
CREATE TABLE l_finalite (
    libelle character varying(50),
    utilise character varying(1) DEFAULT 'N',
    code_finalite character varying(2) NOT NULL,
    CONSTRAINT pk_l_finalite PRIMARY KEY (code_finalite)
);

-- L_FRACT_ANAL
DROP TABLE IF EXISTS l_fract_anal CASCADE;
CREATE TABLE l_fract_anal (
    auteurfractionanalysee character varying(50),
    cdfractionanalysee character varying(3) NOT NULL,
    datecreationfractionanalysee timestamp without time zone,
    datemajfractionanalysee timestamp without time zone,
    lbfractionanalysee character varying(50),
    nomintfractionanalysee character varying(120),
    stfractionanalysee character varying(20),
    cdnaturefractionanalysee character varying(1),
    cdsupport character varying(3),
    CONSTRAINT pk_l_fract_anal PRIMARY KEY (cdfractionanalysee)
);

-- L_INTERVENANT
DROP INDEX IF EXISTS idx_l_intervenant_nom CASCADE;
DROP INDEX IF EXISTS idx_l_intervenant_code_siret CASCADE;
DROP SEQUENCE IF EXISTS l_intervenant_code_intervenant_seq CASCADE;
DROP TABLE IF EXISTS l_intervenant CASCADE;
CREATE SEQUENCE l_intervenant_code_intervenant_seq INCREMENT 1 START 1 MINVALUE 1 MAXVALUE 2147483647 CACHE 1;
CREATE TABLE l_intervenant (
    code_intervenant integer NOT NULL DEFAULT nextval('l_intervenant_code_intervenant_seq'::regclass),
    code_sand character varying(17),
    nom character varying(115),
    date_creat timestamp without time zone,
    date_maj timestamp without time zone,
    mnemonique character varying(35),
    boite_l_p character varying(35),
    immeuble character varying(35),
    rue character varying(35),
    lieu_dit character varying(35),
    ville character varying(35),
    dep_ou_pays character varying(50),
    commentaire text,
    domaine character varying(250),
    contact character varying(50),
    code_postal character varying(9),
    type_intervenant character varying(3),
    fonction_contact character varying(35),
    tel character varying(20),
    fax character varying(20),
    email character varying(50),
    code_siret character varying(14),
    service character varying(115),
    accreana character varying(1) DEFAULT '0',
    CONSTRAINT pk_l_intervenant PRIMARY KEY (code_intervenant)
);
CREATE INDEX idx_l_intervenant_nom ON l_intervenant USING btree (nom);
CREATE INDEX idx_l_intervenant_code_siret ON l_intervenant USING btree (code_siret);

-- L_J_LQANA_LABO
DROP TABLE IF EXISTS l_j_lqana_labo CASCADE;
CREATE TABLE l_j_lqana_labo (
    labo integer NOT NULL,
    code_param character varying(5) NOT NULL,
    lqana double precision,
    CONSTRAINT pk_l_j_lqana_labo PRIMARY KEY (labo, code_param)
);

-- L_J_PARAM_METH
DROP TABLE IF EXISTS l_j_param_meth CASCADE;
CREATE TABLE l_j_param_meth (
    code_methode character varying(5) NOT NULL,
    code_param character varying(5) NOT NULL,
    CONSTRAINT pk_l_j_param_meth PRIMARY KEY (code_param, code_methode)
);

-- L_J_PARAM_REJET
DROP TABLE IF EXISTS l_j_param_rejet CASCADE;
CREATE TABLE l_j_param_rejet (
    s_id character varying(12) NOT NULL,
    code_param character varying(5) NOT NULL,
    CONSTRAINT pk_l_j_param_rejet PRIMARY KEY (s_id, code_param)
);

-- L_J_PARAM_UNITE
DROP TABLE IF EXISTS l_j_param_unite CASCADE;
CREATE TABLE l_j_param_unite (
    code character varying(5) NOT NULL,
    code_unite_s character varying(5) NOT NULL DEFAULT '0',
    code_unite_t character varying(5) DEFAULT '0',
    coef double precision DEFAULT 1,
    code_unite_sb character varying(5) DEFAULT '0',
    code_unite_tb character varying(5) DEFAULT '0',
    coef_b double precision DEFAULT 1,
    code_unite_sm character varying(5) DEFAULT '0',
    code_unite_tm character varying(5) DEFAULT '0',
    coef_m double precision DEFAULT 1,
    CONSTRAINT pk_l_j_param_unite PRIMARY KEY (code, code_unite_s)
);

-- L_J_PARAM_UNITE_VLC
DROP INDEX IF EXISTS idx_l_j_param_unite_vlc_code_unite_t CASCADE;
DROP TABLE IF EXISTS l_j_param_unite_vlc CASCADE;
CREATE TABLE l_j_param_unite_vlc (
    code character varying(5) NOT NULL,
    code_unite_s character varying(5) NOT NULL,
    code_unite_t character varying(5),
    coef double precision DEFAULT 1,
    CONSTRAINT pk_l_j_param_unite_vlc PRIMARY KEY (code, code_unite_s)
);
CREATE INDEX idx_l_j_param_unite_vlc_code_unite_t ON l_j_param_unite_vlc USING btree (code_unite_t);

-- L_LIB_SPE
DROP TABLE IF EXISTS l_lib_spe CASCADE;
CREATE TABLE l_lib_spe (
    lib_id character varying(1) NOT NULL,
    lib_libelle character varying(50),
    CONSTRAINT pk_l_lib_spe PRIMARY KEY (lib_id)
);

-- L_METHODES_ANAL
DROP TABLE IF EXISTS l_methodes_anal CASCADE;
CREATE TABLE l_methodes_anal (
    auteurmethode character varying(50),
    cdmethode character varying(5) NOT NULL,
    datecreationmethode timestamp without time zone,
    datemajmethode timestamp without time zone,
    lblongmethode character varying(25),
    nomintmethode character varying(255),
    nommethode character varying(255),
    stmethode character varying(20),
    CONSTRAINT pk_l_methodes_anal PRIMARY KEY (cdmethode)
);

-- L_MOIS
DROP TABLE IF EXISTS l_mois CASCADE;
CREATE TABLE l_mois (
    code_mois smallint NOT NULL DEFAULT 0,
    lib_long character varying(9),
    lib_long_m1 character varying(9),
    lib_long_m character varying(9),
    lib_court character varying(4),
    lib_court_m1 character varying(4),
    lib_tres_court character varying(1),
    CONSTRAINT pk_l_mois PRIMARY KEY (code_mois)
);

-- L_NATURE_STEP
DROP TABLE IF EXISTS l_nature_step CASCADE;
CREATE TABLE l_nature_step (
    type_nature character varying(5) NOT NULL,
    libelle character varying(50),
    CONSTRAINT pk_l_nature_step PRIMARY KEY (type_nature)
);

-- L_NB_ECHANT
DROP TABLE IF EXISTS l_nb_echant CASCADE;
CREATE TABLE l_nb_echant (
    param character varying(5) NOT NULL,
    cap_eh_min integer NOT NULL DEFAULT 0,
    cap_eh_max integer NOT NULL DEFAULT 0,
    sensibilite character varying(1) NOT NULL DEFAULT '-',
    nb_echant smallint DEFAULT 0,
    CONSTRAINT pk_l_nb_echant PRIMARY KEY (param, cap_eh_min, cap_eh_max, sensibilite)
);

-- L_PARAM_AS
DROP INDEX IF EXISTS idx_l_param_as_frequent CASCADE;
DROP INDEX IF EXISTS idx_l_param_as_frequentb CASCADE;
DROP INDEX IF EXISTS idx_l_param_as_frequentr CASCADE;
DROP INDEX IF EXISTS idx_l_param_as_type_param CASCADE;
DROP INDEX IF EXISTS idx_l_param_as_famille CASCADE;
DROP INDEX IF EXISTS idx_l_param_as_substances CASCADE;
DROP TABLE IF EXISTS l_param_as CASCADE;
CREATE TABLE l_param_as (
    code character varying(5) NOT NULL,
    nom character varying(255),
    statut character varying(20) DEFAULT 'Validé',
    lib_court character varying(10),
    lib_long character varying(25),
    nature character varying(20),
    frequent character varying(3) DEFAULT 'Z',
    type_ecran_saisie character varying(1) DEFAULT 'G',
    liste_oblig character varying(1) DEFAULT 'O',
    liste_eu character varying(1) DEFAULT 'N',
    type_algo character varying(1) DEFAULT 'L',
    type_param character varying(1),
    frequentb character varying(1) DEFAULT 'Z',
    insituanalyse character varying(1) DEFAULT '1',
    famille character varying(25),
    frequentr character varying(1) DEFAULT 'Z',
    lq_att double precision DEFAULT 0,
    substances character varying(50),
    classement character varying(50),
    subentree character varying(1),
    subsortie character varying(1),
    nqe_ma_i double precision,
    nqe_ma_a double precision,
    nqe_cma_i double precision,
    nqe_cma_a double precision,
    flux_gerep double precision,
    nqe_ma_i_f double precision,
    nqe_ma_a_f double precision,
    nqe_cma_i_f double precision,
    nqe_cma_a_f double precision,
    flux_gerep_f double precision,
    lq_es_sans double precision,
    lq_e_avec double precision,
    c_famille_nqe character varying(1),
    c_famille_gerep character varying(1),
    subdom character varying(50),
    s971 character varying(1),
    s972 character varying(1),
    s973 character varying(1),
    s974 character varying(1),
    texte_nqe character varying(20),
    texte_lq character varying(20),
    ana_sans_fract character varying(1),
    ana_avec_fract character varying(1),
    CONSTRAINT pk_l_param_as PRIMARY KEY (code)
);
CREATE INDEX idx_l_param_as_frequent ON l_param_as USING btree (frequent);
CREATE INDEX idx_l_param_as_frequentb ON l_param_as USING btree (frequentb);
CREATE INDEX idx_l_param_as_frequentr ON l_param_as USING btree (frequentr);
CREATE INDEX idx_l_param_as_type_param ON l_param_as USING btree (type_param);
CREATE INDEX idx_l_param_as_famille ON l_param_as USING btree (famille);
CREATE INDEX idx_l_param_as_substances ON l_param_as USING btree (substances);

-- L_PARAM_DOM
DROP TABLE IF EXISTS l_param_dom CASCADE;
CREATE TABLE l_param_dom (
    code character varying(5) NOT NULL,
    nqe_ma_i double precision,
    nqe_ma_a double precision,
    nqe_cma_i double precision,
    nqe_cma_a double precision,
    flux_gerep double precision,
    nqe_ma_i_f double precision,
    nqe_ma_a_f double precision,
    nqe_cma_i_f double precision,
    nqe_cma_a_f double precision,
    flux_gerep_f double precision,
    lq_es_sans double precision,
    CONSTRAINT pk_l_param_dom PRIMARY KEY (code)
);

-- L_QUALIF_ANAL
DROP TABLE IF EXISTS l_qualif_anal CASCADE;
CREATE TABLE l_qualif_anal (
    code_q character varying(2) NOT NULL,
    libelle character varying(35),
    CONSTRAINT pk_l_qualif_anal PRIMARY KEY (code_q)
);

-- L_REGIONS
DROP TABLE IF EXISTS l_regions CASCADE;
CREATE TABLE l_regions (
    r_id character varying(3) NOT NULL,
    r_nom character varying(30),
    r_code character varying(5),
    r_lab1 character varying(40),
    r_nom_c character varying(10),
    CONSTRAINT pk_l_regions PRIMARY KEY (r_id)
);

-- L_REGLES_METIER
DROP TABLE IF EXISTS l_regles_metier CASCADE;
CREATE TABLE l_regles_metier (
    code_err character varying(10) NOT NULL,
    libelle text,
    bloquant character varying(1),
    CONSTRAINT pk_l_regles_metier PRIMARY KEY (code_err)
);

-- L_REMARQUE
DROP TABLE IF EXISTS l_remarque CASCADE;
CREATE TABLE l_remarque (
    code_remarque character varying(2) NOT NULL,
    mnemonique character varying(25),
    libelle character varying(100),
    utilise character varying(1),
    signe character varying(1),
    u_chimique character varying(1),
    u_environt character varying(1),
    u_hydrobio character varying(1),
    u_microbio character varying(1),
    u_physique character varying(1),
    u_synthese character varying(1),
    CONSTRAINT pk_l_remarque PRIMARY KEY (code_remarque)
);

-- L_STATUT_ANAL
DROP TABLE IF EXISTS l_statut_anal CASCADE;
CREATE TABLE l_statut_anal (
    code_statut character varying(2) NOT NULL,
    libelle character varying(30),
    CONSTRAINT pk_l_statut_anal PRIMARY KEY (code_statut)
);

-- L_SUPPORTS_ANAL
DROP TABLE IF EXISTS l_supports_anal CASCADE;
CREATE TABLE l_supports_anal (
    auteursupport character varying(50),
    cdsupport character varying(3) NOT NULL,
    datecreationsupport timestamp without time zone,
    datemajsupport timestamp without time zone,
    lbsupport character varying(40),
    nomintsupport character varying(255),
    stsupport character varying(20),
    CONSTRAINT pk_l_supports_anal PRIMARY KEY (cdsupport)
);

-- L_TOLERANCES
DROP TABLE IF EXISTS l_tolerances CASCADE;
CREATE TABLE l_tolerances (
    nb_min smallint NOT NULL DEFAULT 0,
    nb_max smallint NOT NULL DEFAULT 0,
    nb_tol smallint DEFAULT 0,
    CONSTRAINT pk_l_tolerances PRIMARY KEY (nb_min, nb_max)
);

-- L_TYPE_BOUE
DROP TABLE IF EXISTS l_type_boue CASCADE;
CREATE TABLE l_type_boue (
    code_type character varying(1) NOT NULL,
    libelle character varying(10),
    CONSTRAINT pk_l_type_boue PRIMARY KEY (code_type)
);

-- L_TYPE_CONF
DROP TABLE IF EXISTS l_type_conf CASCADE;
CREATE TABLE l_type_conf (
    code character varying(1) NOT NULL,
    libelle character varying(50),
    CONSTRAINT pk_l_type_conf PRIMARY KEY (code)
);

-- L_TYPE_DO
DROP TABLE IF EXISTS l_type_do CASCADE;
CREATE TABLE l_type_do (
    code character varying(1) NOT NULL,
    libelle character varying(50),
    CONSTRAINT pk_l_type_do PRIMARY KEY (code)
);

-- L_TYPE_EVT
DROP TABLE IF EXISTS l_type_evt CASCADE;
CREATE TABLE l_type_evt (
    type_ev character varying(2) NOT NULL,
    nature character varying(1) DEFAULT 'I',
    nom_ev character varying(30),
    CONSTRAINT pk_l_type_evt PRIMARY KEY (type_ev)
);

-- L_TYPE_FLUX
DROP TABLE IF EXISTS l_type_flux CASCADE;
CREATE TABLE l_type_flux (
    code_flux character varying(1) NOT NULL,
    libelle character varying(20),
    support character varying(3),
    CONSTRAINT pk_l_type_flux PRIMARY KEY (code_flux)
);

-- L_TYPE_LOCPT
DROP INDEX IF EXISTS idx_l_type_locpt_categorie CASCADE;
DROP INDEX IF EXISTS idx_l_type_locpt_file CASCADE;
DROP INDEX IF EXISTS idx_l_type_locpt_type_ouvrage CASCADE;
DROP TABLE IF EXISTS l_type_locpt CASCADE;
CREATE TABLE l_type_locpt (
    code character varying(4) NOT NULL,
    libelle character varying(50),
    type_ouvrage smallint DEFAULT 3,
    unicite character varying(1) DEFAULT 'N',
    categorie character varying(1),
    file character varying(1),
    f_analysee character varying(5),
    support character varying(3),
    definition text,
    CONSTRAINT pk_l_type_locpt PRIMARY KEY (code)
);
CREATE INDEX idx_l_type_locpt_categorie ON l_type_locpt USING btree (categorie);
CREATE INDEX idx_l_type_locpt_file ON l_type_locpt USING btree (file);
CREATE INDEX idx_l_type_locpt_type_ouvrage ON l_type_locpt USING btree (type_ouvrage);

-- L_TYPE_OUVR_VLC
DROP TABLE IF EXISTS l_type_ouvr_vlc CASCADE;
CREATE TABLE l_type_ouvr_vlc (
    libelle character varying(100),
    code_type_ouvrage character varying(4) NOT NULL,
    gele character varying(1) DEFAULT 'N',
    CONSTRAINT pk_l_type_ouvr_vlc PRIMARY KEY (code_type_ouvrage)
);

-- L_TYPE_PARAMETRE3
DROP TABLE IF EXISTS l_type_parametre3 CASCADE;
CREATE TABLE l_type_parametre3 (
    code_type character varying(1) NOT NULL,
    libelle character varying(20),
    CONSTRAINT pk_l_type_parametre3 PRIMARY KEY (code_type)
);

-- L_TYPE_REJ
DROP TABLE IF EXISTS l_type_rej CASCADE;
CREATE TABLE l_type_rej (
    tr_id character varying(1) NOT NULL,
    tr_libelle character varying(30),
    tr_ancien character varying(1),
    CONSTRAINT pk_l_type_rej PRIMARY KEY (tr_id)
);

-- L_TYPE_SURV
DROP TABLE IF EXISTS l_type_surv CASCADE;
CREATE TABLE l_type_surv (
    code character varying(1) NOT NULL,
    libelle character varying(50),
    CONSTRAINT pk_l_type_surv PRIMARY KEY (code)
);

-- L_UNITES
DROP TABLE IF EXISTS l_unites CASCADE;
CREATE TABLE l_unites (
    code_unite character varying(5) NOT NULL,
    libelle character varying(100),
    coef_flux double precision,
    CONSTRAINT pk_l_unites PRIMARY KEY (code_unite)
);

-- L_ZS
DROP TABLE IF EXISTS l_zs CASCADE;
CREATE TABLE l_zs (
    zs_ar timestamp without time zone,
    zs_criteres character varying(60),
    zs_nom_c character varying(60),
    zs_nom_l text,
    zs_trait_n character varying(1),
    zs_trait_p character varying(1),
    zs_id character varying(14) NOT NULL,
    zs_ar_n timestamp without time zone,
    zs_ar_p timestamp without time zone,
    CONSTRAINT pk_l_zs PRIMARY KEY (zs_id)
);

-- P_COMMENTAIRE
DROP INDEX IF EXISTS idx_p_commentaire_code_ouvrage_type_ouvrage_loc CASCADE;
DROP TABLE IF EXISTS p_commentaire CASCADE;
CREATE TABLE p_commentaire (
    code_ouvrage character varying(12),
    type_ouvrage_loc character varying(2),
    date_debut timestamp without time zone,
    date_fin timestamp without time zone,
    commentaire text,
    finalite character varying(2) DEFAULT '1'
);
CREATE INDEX idx_p_commentaire_code_ouvrage_type_ouvrage_loc ON p_commentaire USING btree (code_ouvrage, type_ouvrage_loc);

-- P_EVENEMENT
DROP TABLE IF EXISTS p_evenement CASCADE;
CREATE TABLE p_evenement (
    code_ouvr character varying(12) NOT NULL,
    type_ouvrage_loc character varying(2) NOT NULL,
    date_ev timestamp without time zone NOT NULL,
    type_ev character varying(2) NOT NULL,
    com_ev text,
    finalite character varying(2) NOT NULL DEFAULT '1',
    CONSTRAINT pk_p_evenement PRIMARY KEY (code_ouvr, type_ouvrage_loc, date_ev, type_ev, finalite)
);

-- P_INTERVENANT
DROP INDEX IF EXISTS idx_p_intervenant_nom CASCADE;
DROP INDEX IF EXISTS idx_p_intervenant_s_id CASCADE;
DROP INDEX IF EXISTS idx_p_intervenant_numero_org CASCADE;
DROP TABLE IF EXISTS p_intervenant CASCADE;
CREATE TABLE p_intervenant (
    numero_org character varying(17) NOT NULL,
    nom character varying(115),
    boite_l_p character varying(35),
    immeuble character varying(35),
    rue character varying(35),
    lieu_dit character varying(35),
    ville character varying(35),
    code_postal character varying(9),
    contact character varying(35),
    s_id character varying(12) NOT NULL DEFAULT 'EMT',
    email character varying(255),
    mnemonique character varying(35),
    service character varying(115),
    type_code character varying(2) DEFAULT 'SI',
    CONSTRAINT pk_p_intervenant PRIMARY KEY (numero_org, s_id)
);
CREATE INDEX idx_p_intervenant_nom ON p_intervenant USING btree (nom);
CREATE INDEX idx_p_intervenant_s_id ON p_intervenant USING btree (s_id);
CREATE INDEX idx_p_intervenant_numero_org ON p_intervenant USING btree (numero_org);

-- P_MESURES_STEP
DROP INDEX IF EXISTS idx_p_mesures_step_code_ouvrage_type_ouvr_loc CASCADE;
DROP TABLE IF EXISTS p_mesures_step CASCADE;
CREATE TABLE p_mesures_step (
    date_mesure timestamp without time zone NOT NULL,
    code_param character varying(5) NOT NULL,
    valeur double precision DEFAULT 0,
    code_rem character varying(2),
    pmo_code character varying(10) NOT NULL,
    code_ouvrage character varying(12) NOT NULL,
    type_ouvr_loc character varying(1) NOT NULL,
    code_u character varying(5) DEFAULT '0',
    f_analysee character varying(5) NOT NULL DEFAULT '23',
    methode character varying(5) DEFAULT '0',
    qualif character varying(2) DEFAULT '4',
    statut character varying(2) DEFAULT 'A',
    accreana character varying(1) DEFAULT '0',
    comana text,
    dhanalyse timestamp without time zone,
    insituanalyse character varying(1) DEFAULT '1',
    laboratoire character varying(17),
    ldana double precision DEFAULT 0,
    lqana double precision DEFAULT 0,
    lsana double precision DEFAULT 0,
    producteur character varying(17),
    support character varying(3),
    finalite character varying(2) NOT NULL DEFAULT '1',
    dureeprlvt character varying(8),
    preleveur character varying(17),
    conformprlvt character varying(1),
    accreprlvt character varying(1),
    dhrechant timestamp without time zone,
    agreana character varying(1),
    incertana double precision,
    dhprlvt timestamp without time zone,
    CONSTRAINT pk_p_mesures_step PRIMARY KEY (date_mesure, finalite, code_param, pmo_code, code_ouvrage, type_ouvr_loc, f_analysee)
);
CREATE INDEX idx_p_mesures_step_code_ouvrage_type_ouvr_loc ON p_mesures_step USING btree (code_ouvrage, type_ouvr_loc);

-- P_ODP_SCL
DROP TABLE IF EXISTS p_odp_scl CASCADE;
CREATE TABLE p_odp_scl (
    s_id character varying(12) NOT NULL,
    type_ouvr_1 character varying(1) NOT NULL,
    type_ouvr_2 character varying(1) NOT NULL,
    s_nom character varying(60),
    s_c_insee character varying(5),
    code_ex character varying(17),
    code_mo character varying(17),
    sy_cd_agglo character varying(12),
    sy_lb_agglo character varying(60),
    CONSTRAINT pk_p_odp_scl PRIMARY KEY (s_id, type_ouvr_1, type_ouvr_2)
);

-- P_PT_MESURE
DROP TABLE IF EXISTS p_pt_mesure CASCADE;
CREATE TABLE p_pt_mesure (
    pmo_code character varying(10) NOT NULL,
    code_ouvrage character varying(12) NOT NULL,
    type_ouvrage_loc character varying(1) NOT NULL DEFAULT '3',
    pmo_commentaire text,
    pmo_loc_globale character varying(4),
    pmo_libelle character varying(25),
    CONSTRAINT pk_p_pt_mesure PRIMARY KEY (pmo_code, code_ouvrage, type_ouvrage_loc)
);

-- P_VLC
DROP INDEX IF EXISTS idx_p_vlc_code_ouvrage_amont_type_ouvrage_amont CASCADE;
DROP TABLE IF EXISTS p_vlc CASCADE;
CREATE TABLE p_vlc (
    code_ouvrage_amont character varying(12) NOT NULL,
    code_ouvrage_aval character varying(12) NOT NULL DEFAULT '000000000000',
    nature_flux character varying(1) NOT NULL,
    code_param character varying(5) NOT NULL,
    date_debut timestamp without time zone NOT NULL,
    val_caract double precision DEFAULT 0,
    proportion double precision DEFAULT 0,
    code_sandre_gest character varying(17),
    code_siret_gest character varying(14),
    periode character varying(3) NOT NULL DEFAULT '1',
    type_ouvrage_amont character varying(2) NOT NULL DEFAULT '4',
    type_ouvrage_aval character varying(2) NOT NULL,
    CONSTRAINT pk_p_vlc PRIMARY KEY (code_ouvrage_amont, code_ouvrage_aval, nature_flux, code_param, date_debut, type_ouvrage_amont, type_ouvrage_aval, periode)
);
CREATE INDEX idx_p_vlc_code_ouvrage_amont_type_ouvrage_amont ON p_vlc USING btree (code_ouvrage_amont, type_ouvrage_amont);

-- T_AUTRE_PARAM
DROP TABLE IF EXISTS t_autre_param CASCADE;
CREATE TABLE t_autre_param (
    s_id character varying(12) NOT NULL,
    type_ouvrage_loc character varying(1) NOT NULL DEFAULT '3',
    param1 character varying(5),
    param2 character varying(5),
    param3 character varying(5),
    CONSTRAINT pk_t_autre_param PRIMARY KEY (s_id, type_ouvrage_loc)
);

-- T_COMMENTAIRE
DROP INDEX IF EXISTS idx_t_commentaire_code_ouvrage_type_ouvrage_type_ouvrage_loc CASCADE;
DROP SEQUENCE IF EXISTS t_commentaire_code_commentaire_seq CASCADE;
DROP TABLE IF EXISTS t_commentaire CASCADE;
CREATE SEQUENCE t_commentaire_code_commentaire_seq INCREMENT 1 START 1 MINVALUE 1 MAXVALUE 2147483647 CACHE 1;
CREATE TABLE t_commentaire (
    code_ouvrage character varying(12),
    type_ouvrage character varying(50),
    type_ouvrage_loc character varying(2),
    date_debut timestamp without time zone,
    date_fin timestamp without time zone,
    commentaire text,
    finalite character varying(2) DEFAULT '1',
    code_commentaire integer NOT NULL DEFAULT nextval('t_commentaire_code_commentaire_seq'::regclass),
    CONSTRAINT pk_t_commentaire PRIMARY KEY (code_commentaire)
);
CREATE INDEX idx_t_commentaire_code_ouvrage_type_ouvrage_type_ouvrage_loc ON t_commentaire USING btree (code_ouvrage, type_ouvrage, type_ouvrage_loc);

-- T_CONF_RES_A
DROP TABLE IF EXISTS t_conf_res_a CASCADE;
CREATE TABLE t_conf_res_a (
    s_id character varying(12) NOT NULL,
    annee integer NOT NULL,
    conform_5v character varying(1),
    conform_5f character varying(1),
    conform_20j character varying(1),
    pourcent_5v double precision,
    valeur_5v double precision,
    pourcent_5f double precision,
    valeur_5f double precision,
    nb_pt_20j integer,
    tot_20j integer,
    nb_nc_20j integer,
    annee_5v integer,
    annee_5f integer,
    annee_1f integer,
    annee_20j integer,
    conform_1s character varying(1),
    conform_g character varying(1),
    CONSTRAINT pk_t_conf_res_a PRIMARY KEY (s_id, annee)
);

-- T_CONFIGURATION
DROP TABLE IF EXISTS t_configuration CASCADE;
CREATE TABLE t_configuration (
    code_intervenant integer NOT NULL DEFAULT 0,
    signature text,
    type_config character varying(1) NOT NULL DEFAULT 'S',
    CONSTRAINT pk_t_configuration PRIMARY KEY (code_intervenant, type_config)
);

-- T_CONFORM_A
DROP TABLE IF EXISTS t_conform_a CASCADE;
CREATE TABLE t_conform_a (
    code_ouvr character varying(12) NOT NULL,
    type_ouvrage_loc character varying(1) NOT NULL DEFAULT '3',
    type_ouvrage character varying(5) NOT NULL DEFAULT 'STEP',
    annee smallint NOT NULL DEFAULT 0,
    conform character varying(1),
    conform_eu character varying(1),
    percent_debit smallint DEFAULT 0,
    conform_adm character varying(1) DEFAULT 'I',
    conform_adm_eu character varying(1) DEFAULT 'I',
    commentaire text,
    CONSTRAINT pk_t_conform_a PRIMARY KEY (code_ouvr, type_ouvrage_loc, type_ouvrage, annee)
);

-- T_CONNEXION
DROP INDEX IF EXISTS idx_t_connexion_code_ouvrage_amont CASCADE;
DROP INDEX IF EXISTS idx_t_connexion_type_ouvrage_aval CASCADE;
DROP SEQUENCE IF EXISTS t_connexion_code_connexion_seq CASCADE;
DROP TABLE IF EXISTS t_connexion CASCADE;
CREATE SEQUENCE t_connexion_code_connexion_seq INCREMENT 1 START 1 MINVALUE 1 MAXVALUE 2147483647 CACHE 1;
CREATE TABLE t_connexion (
    code_connexion integer NOT NULL DEFAULT nextval('t_connexion_code_connexion_seq'::regclass),
    code_ouvrage_amont character varying(12),
    code_ouvrage_aval character varying(12) DEFAULT '000000000000',
    nature_flux character varying(1),
    commentaire_cnx text,
    type_ouvrage_amont character varying(4) DEFAULT '4',
    type_ouvrage_aval character varying(4),
    CONSTRAINT pk_t_connexion PRIMARY KEY (code_connexion)
);
CREATE INDEX idx_t_connexion_code_ouvrage_amont ON t_connexion USING btree (code_ouvrage_amont);
CREATE INDEX idx_t_connexion_type_ouvrage_aval ON t_connexion USING btree (type_ouvrage_aval);

-- T_DEST_BOUES
DROP INDEX IF EXISTS idx_t_dest_boues_code_connexion CASCADE;
DROP TABLE IF EXISTS t_dest_boues CASCADE;
CREATE TABLE t_dest_boues (
    code_connexion integer NOT NULL DEFAULT 0,
    date_debut timestamp without time zone NOT NULL,
    date_fin timestamp without time zone,
    etat character varying(1) DEFAULT '1',
    proportion_l double precision DEFAULT 0,
    proportion_s double precision DEFAULT 0,
    proportion_ms double precision DEFAULT 0,
    volume double precision DEFAULT 0,
    masse double precision DEFAULT 0,
    ms double precision DEFAULT 0,
    siccite double precision DEFAULT 0,
    concentration double precision DEFAULT 0,
    saisie character varying(1) DEFAULT 'O',
    periode character varying(3) NOT NULL DEFAULT '1',
    CONSTRAINT pk_t_dest_boues PRIMARY KEY (code_connexion, date_debut, periode)
);
CREATE INDEX idx_t_dest_boues_code_connexion ON t_dest_boues USING btree (code_connexion);

-- T_DEVERS_J
DROP TABLE IF EXISTS t_devers_j CASCADE;
CREATE TABLE t_devers_j (
    code_ouvr character varying(12) NOT NULL,
    type_ouvrage_loc character varying(1) NOT NULL,
    type_ouvrage character varying(5) NOT NULL,
    date_mesure timestamp without time zone NOT NULL,
    volume double precision,
    bilan_as character varying(1),
    flux_dbo5 double precision,
    flux_dco double precision,
    flux_mes double precision,
    flux_pt double precision,
    flux_ngl double precision,
    inf_min_r_eu_dbo5 character varying(1),
    sup_max_c_eu_dbo5 character varying(1),
    sup_redh_eu_dbo5 character varying(1),
    inf_min_r_eu_dco character varying(1),
    sup_max_c_eu_dco character varying(1),
    sup_redh_eu_dco character varying(1),
    inf_min_r_eu_mes character varying(1),
    sup_max_c_eu_mes character varying(1),
    sup_redh_eu_mes character varying(1),
    inf_min_r_eu_pt character varying(1),
    sup_max_c_eu_pt character varying(1),
    sup_redh_eu_pt character varying(1),
    inf_min_r_eu_ngl character varying(1),
    sup_max_c_eu_ngl character varying(1),
    sup_redh_eu_ngl character varying(1),
    inf_min_r_dbo5 character varying(1),
    sup_max_c_dbo5 character varying(1),
    sup_redh_dbo5 character varying(1),
    sup_max_f_dbo5 character varying(1),
    inf_min_r_dco character varying(1),
    sup_max_c_dco character varying(1),
    sup_redh_dco character varying(1),
    sup_max_f_dco character varying(1),
    inf_min_r_mes character varying(1),
    sup_max_c_mes character varying(1),
    sup_redh_mes character varying(1),
    sup_max_f_mes character varying(1),
    inf_min_r_pt character varying(1),
    sup_max_c_pt character varying(1),
    sup_redh_pt character varying(1),
    sup_max_f_pt character varying(1),
    inf_min_r_ngl character varying(1),
    sup_max_c_ngl character varying(1),
    sup_redh_ngl character varying(1),
    sup_max_f_ngl character varying(1),
    etou_dbo5 character varying(2),
    etou_dco character varying(2),
    etou_mes character varying(2),
    etou_ngl character varying(2),
    etou_pt character varying(2),
    type_dev character varying(2) NOT NULL,
    debit_a3 double precision,
    debit_a4 double precision,
    debit_a7 double precision,
    debit_ax double precision,
    flux_a3_dbo5 double precision,
    flux_a4_dbo5 double precision,
    flux_a7_dbo5 double precision,
    flux_ax_dbo5 double precision,
    flux_a3_dco double precision,
    flux_a4_dco double precision,
    flux_a7_dco double precision,
    flux_ax_dco double precision,
    flux_a3_mes double precision,
    flux_a4_mes double precision,
    flux_a7_mes double precision,
    flux_ax_mes double precision,
    flux_a3_pt double precision,
    flux_a4_pt double precision,
    flux_a7_pt double precision,
    flux_ax_pt double precision,
    flux_a3_ngl double precision,
    flux_a4_ngl double precision,
    flux_a7_ngl double precision,
    flux_ax_ngl double precision,
    debit_s_dbo5 double precision,
    flux_s_dbo5 double precision,
    flux_e_dbo5 double precision,
    debit_s_dco double precision,
    flux_s_dco double precision,
    flux_e_dco double precision,
    debit_s_mes double precision,
    flux_s_mes double precision,
    flux_e_mes double precision,
    debit_s_pt double precision,
    flux_s_pt double precision,
    flux_e_pt double precision,
    debit_s_ngl double precision,
    flux_s_ngl double precision,
    flux_e_ngl double precision,
    conc_dbo5 double precision,
    conc_dco double precision,
    conc_mes double precision,
    conc_pt double precision,
    conc_ngl double precision,
    rend_dbo5 double precision,
    rend_dco double precision,
    rend_mes double precision,
    rend_pt double precision,
    rend_ngl double precision,
    debit_reference double precision,
    CONSTRAINT pk_t_devers PRIMARY KEY (code_ouvr, type_ouvrage_loc, type_ouvrage, date_mesure, type_dev)
);

-- T_EVENEMENT
DROP TABLE IF EXISTS t_evenement CASCADE;
CREATE TABLE t_evenement (
    code_ouvr character varying(12) NOT NULL,
    type_ouvrage character varying(5) NOT NULL DEFAULT 'STEP',
    type_ouvrage_loc character varying(2) NOT NULL,
    date_ev timestamp without time zone NOT NULL,
    type_ev character varying(2) NOT NULL,
    com_ev text,
    finalite character varying(2) NOT NULL DEFAULT '1',
    declass_evt character varying(1),
    CONSTRAINT pk_t_evenement PRIMARY KEY (code_ouvr, type_ouvrage, type_ouvrage_loc, date_ev, type_ev, finalite)
);

-- T_GEST_STEP
DROP TABLE IF EXISTS t_gest_step CASCADE;
CREATE TABLE t_gest_step (
    etat character varying(1) DEFAULT 'C',
    nom_poste character varying(50) NOT NULL,
    s_id character varying(12) NOT NULL,
    cle_copie integer
);

-- T_GROUPE
DROP TABLE IF EXISTS t_groupe CASCADE;
CREATE TABLE t_groupe (
    code_grp integer NOT NULL DEFAULT 0,
    valeur_grp text,
    CONSTRAINT pk_t_groupe PRIMARY KEY (code_grp)
);

-- T_HIST_STEP
DROP TABLE IF EXISTS t_hist_step CASCADE;
CREATE TABLE t_hist_step (
    s_id character varying(12) NOT NULL,
    annee_validite smallint NOT NULL DEFAULT 0,
    a_pol_p integer NOT NULL DEFAULT 0,
    s_pol_e double precision DEFAULT 0,
    s_cap_eh integer DEFAULT 0,
    s_cap_kg double precision DEFAULT 0,
    s_debit_n double precision DEFAULT 0,
    s_trait_m character varying(1) DEFAULT 'N',
    s_sens_n character varying(1) DEFAULT 'N',
    s_sens_p character varying(1) DEFAULT 'N',
    s_sens_m character varying(1) DEFAULT 'N',
    s_zero_sortie character varying(1) DEFAULT 'N',
    s_ar_nat character varying(2),
    s_rej_sec double precision,
    s_j2 character varying(1),
    pmo_surveillance character varying(1),
    pmo_obj double precision,
    pmo_psurv double precision,
    flux_ref_e double precision,
    do_mes character varying(1),
    CONSTRAINT pk_t_hist_step PRIMARY KEY (s_id, annee_validite)
);

-- T_LOG_IMPORTS
DROP TABLE IF EXISTS t_log_imports CASCADE;
CREATE TABLE t_log_imports (
    date_import timestamp without time zone NOT NULL,
    nom_fichier character varying(50),
    nom_emt character varying(115),
    date_debut_periode timestamp without time zone,
    date_fin_periode timestamp without time zone,
    CONSTRAINT pk_t_log_imports PRIMARY KEY (date_import)
);

-- T_MESURES_RESEAU
DROP TABLE IF EXISTS t_mesures_reseau CASCADE;
CREATE TABLE t_mesures_reseau (
    code_ptm integer NOT NULL,
    date_mesure timestamp without time zone NOT NULL,
    finalite character varying(2) NOT NULL,
    valeur double precision,
    pluie character varying(1),
    devers character varying(1),
    commentaire text,
    flux double precision,
    conc double precision,
    tps double precision,
    CONSTRAINT pk_t_mesures_reseau PRIMARY KEY (code_ptm, date_mesure, finalite)
);

-- T_MESURES_STEP
DROP INDEX IF EXISTS idx_t_mesures_step_code_ptm CASCADE;
DROP INDEX IF EXISTS idx_t_mesures_step_date_mesure CASCADE;
DROP INDEX IF EXISTS idx_t_mesures_step_code_param CASCADE;
DROP INDEX IF EXISTS idx_t_mesures_step_f_analysee CASCADE;
DROP INDEX IF EXISTS idx_t_mesures_step_finalite CASCADE;
DROP TABLE IF EXISTS t_mesures_step CASCADE;
CREATE TABLE t_mesures_step (
    code_ptm integer NOT NULL DEFAULT 0,
    date_mesure timestamp without time zone NOT NULL,
    code_param character varying(5) NOT NULL,
    valeur double precision DEFAULT 0,
    code_rem character varying(2),
    par_calcul character varying(1) DEFAULT 'N',
    code_u character varying(5) DEFAULT '0',
    f_analysee character varying(5) NOT NULL DEFAULT '23',
    methode character varying(5) DEFAULT '0',
    qualif character varying(2) DEFAULT '4',
    statut character varying(2) DEFAULT 'A',
    accreana character varying(1) DEFAULT '0',
    comana text,
    dhanalyse timestamp without time zone,
    insituanalyse character varying(1) DEFAULT '1',
    laboratoire integer DEFAULT 0,
    ldana double precision DEFAULT 0,
    lqana double precision DEFAULT 0,
    lsana double precision DEFAULT 0,
    producteur integer DEFAULT 0,
    support character varying(3) DEFAULT '3',
    pour_calculs character varying(1) DEFAULT 'O',
    finalite character varying(2) NOT NULL DEFAULT '1',
    dureeprlvt character varying(8),
    preleveur integer,
    conformprlvt character varying(1),
    accreprlvt character varying(1),
    dhrechant timestamp without time zone,
    agreana character varying(1),
    incertana double precision,
    dhprlvt timestamp without time zone,
    CONSTRAINT pk_t_mesures_step PRIMARY KEY (code_ptm, date_mesure, finalite, code_param, f_analysee)
);
CREATE INDEX idx_t_mesures_step_code_ptm ON t_mesures_step USING btree (code_ptm);
CREATE INDEX idx_t_mesures_step_date_mesure ON t_mesures_step USING btree (date_mesure);
CREATE INDEX idx_t_mesures_step_code_param ON t_mesures_step USING btree (code_param);
CREATE INDEX idx_t_mesures_step_f_analysee ON t_mesures_step USING btree (f_analysee);
CREATE INDEX idx_t_mesures_step_finalite ON t_mesures_step USING btree (finalite);

-- T_OBLIG_E
DROP TABLE IF EXISTS t_oblig_e CASCADE;
CREATE TABLE t_oblig_e (
    code_step character varying(12) NOT NULL,
    code_param character varying(5) NOT NULL,
    annee_validite smallint NOT NULL DEFAULT 0,
    r_elim_min double precision,
    c_max_s double precision,
    c_redhib_s double precision,
    nb_mes_an smallint DEFAULT 0,
    nb_ech_modif character varying(1) DEFAULT 'N',
    CONSTRAINT pk_t_oblig_e PRIMARY KEY (code_step, code_param, annee_validite)
);

-- T_OBLIG_E_M
DROP TABLE IF EXISTS t_oblig_e_m CASCADE;
CREATE TABLE t_oblig_e_m (
    code_step character varying(12) NOT NULL,
    annee_validite smallint NOT NULL DEFAULT 0,
    trait_m_oblig character varying(1) DEFAULT 'N',
    CONSTRAINT pk_t_oblig_e_m PRIMARY KEY (code_step, annee_validite)
);

-- T_OBLIG_L
DROP TABLE IF EXISTS t_oblig_l CASCADE;
CREATE TABLE t_oblig_l (
    code_step character varying(12) NOT NULL,
    code_param character varying(5) NOT NULL,
    annee_validite smallint NOT NULL DEFAULT 0,
    nb_mes_an smallint DEFAULT 0,
    type_algo character varying(1) DEFAULT 'E',
    r_elim_min double precision,
    c_max_s double precision,
    c_redhib_s double precision,
    cas_particulier1 character varying(1) DEFAULT 'N',
    r_elim_min_ex1 double precision,
    c_max_s_ex1 double precision,
    c_redhib_s_ex1 double precision,
    cas_particulier2 character varying(1) DEFAULT 'N',
    r_elim_min_ex2 double precision,
    c_max_s_ex2 double precision,
    c_redhib_s_ex2 double precision,
    etou character varying(2) DEFAULT 'Ou',
    etou_ex1 character varying(2) DEFAULT 'Ou',
    etou_ex2 character varying(2) DEFAULT 'Ou',
    f_max_s double precision,
    etou_f character varying(2) DEFAULT 'Ou',
    etou_ex1_f character varying(2) DEFAULT 'Ou',
    etou_ex2_f character varying(2) DEFAULT 'Ou',
    f_max_s_ex1 double precision,
    f_max_s_ex2 double precision,
    CONSTRAINT pk_t_oblig_l PRIMARY KEY (code_step, code_param, annee_validite)
);

-- T_OBLIG_L_CP
DROP TABLE IF EXISTS t_oblig_l_cp CASCADE;
CREATE TABLE t_oblig_l_cp (
    s_id character varying(12) NOT NULL,
    annee_validite smallint NOT NULL DEFAULT 0,
    mois_debut_ex1 smallint DEFAULT 0,
    mois_fin_ex1 smallint DEFAULT 0,
    mois_debut_ex2 smallint DEFAULT 0,
    mois_fin_ex2 smallint DEFAULT 0,
    CONSTRAINT pk_t_oblig_l_cp PRIMARY KEY (s_id, annee_validite)
);

-- T_PLUVIO_STEP
DROP TABLE IF EXISTS t_pluvio_step CASCADE;
CREATE TABLE t_pluvio_step (
    s_id character varying(12) NOT NULL,
    date_mesure timestamp without time zone NOT NULL,
    valeur double precision DEFAULT 0,
    CONSTRAINT pk_t_pluvio_step PRIMARY KEY (s_id, date_mesure)
);

-- T_PT_MESURE
DROP INDEX IF EXISTS idx_t_pt_mesure_pmo_code CASCADE;
DROP INDEX IF EXISTS idx_t_pt_mesure_code_ouvrage_type_ouvrage_type_ouvrage_loc CASCADE;
DROP SEQUENCE IF EXISTS t_pt_mesure_code_ptm_seq CASCADE;
DROP TABLE IF EXISTS t_pt_mesure CASCADE;
CREATE SEQUENCE t_pt_mesure_code_ptm_seq INCREMENT 1 START 1 MINVALUE 1 MAXVALUE 2147483647 CACHE 1;
CREATE TABLE t_pt_mesure (
    code_ptm integer NOT NULL DEFAULT nextval('t_pt_mesure_code_ptm_seq'::regclass),
    pmo_code character varying(10),
    code_ouvrage character varying(12),
    type_ouvrage character varying(5) DEFAULT 'STEP',
    type_ouvrage_loc character varying(1) DEFAULT '3',
    pmo_commentaire text,
    pmo_loc_globale character varying(4),
    pmo_calc_debit character varying(255),
    pmo_calc_con character varying(255),
    pmo_gest integer,
    pmo_calc_autre character varying(20),
    pmo_calc_quant character varying(255),
    pmo_classe character varying(1) DEFAULT 'A',
    pmo_type character varying(1) DEFAULT 'D',
    pmo_libelle character varying(25),
    pmo_taille character varying(1),
    pmo_type_do character varying(1) DEFAULT 'U',
    pmo_pluvio_a3 character varying(1) DEFAULT 'N',
    pmo_actif character varying(1) DEFAULT 'O',
    pmo_120 character varying(1) DEFAULT 'N',
    CONSTRAINT pk_t_pt_mesure PRIMARY KEY (code_ptm)
);
CREATE INDEX idx_t_pt_mesure_pmo_code ON t_pt_mesure USING btree (pmo_code);
CREATE INDEX idx_t_pt_mesure_code_ouvrage_type_ouvrage_type_ouvrage_loc ON t_pt_mesure USING btree (code_ouvrage, type_ouvrage, type_ouvrage_loc);

-- T_REJET
DROP TABLE IF EXISTS t_rejet CASCADE;
CREATE TABLE t_rejet (
    s_id character varying(12) NOT NULL,
    r_nom character varying(30),
    r_x double precision,
    r_y double precision,
    r_proj character varying(2),
    r_1500 character varying(1) DEFAULT 'N',
    r_type character varying(1),
    r_cprm text,
    r_nzhyd character varying(120),
    zs_id character varying(14),
    classe integer,
    flux double precision,
    CONSTRAINT pk_t_rejet PRIMARY KEY (s_id)
);

-- T_RESULT_A
DROP TABLE IF EXISTS t_result_a CASCADE;
CREATE TABLE t_result_a (
    code_ouvr character varying(12) NOT NULL,
    type_ouvrage_loc character varying(1) NOT NULL DEFAULT '3',
    type_ouvrage character varying(5) NOT NULL DEFAULT 'STEP',
    annee smallint NOT NULL DEFAULT 0,
    code_param character varying(5) NOT NULL,
    finalite1 character varying(1) NOT NULL DEFAULT 'O',
    moy_c double precision DEFAULT 0,
    moy_f double precision DEFAULT 0,
    min_c double precision DEFAULT 0,
    max_c double precision DEFAULT 0,
    min_f double precision DEFAULT 0,
    max_f double precision DEFAULT 0,
    min_f_t double precision DEFAULT 0,
    max_f_t double precision DEFAULT 0,
    moy_f_t double precision DEFAULT 0,
    min_r double precision DEFAULT 0,
    max_r double precision DEFAULT 0,
    moy_r double precision DEFAULT 0,
    min_r_t double precision DEFAULT 0,
    max_r_t double precision DEFAULT 0,
    moy_r_t double precision DEFAULT 0,
    min_c_t double precision DEFAULT 0,
    max_c_t double precision DEFAULT 0,
    moy_c_t double precision DEFAULT 0,
    nbd_c_a smallint DEFAULT 0,
    nbd_f_a smallint DEFAULT 0,
    nbd_r_a smallint DEFAULT 0,
    moy_c_cg double precision DEFAULT 0,
    moy_f_cg double precision DEFAULT 0,
    moy_r_cg double precision DEFAULT 0,
    moy_c_ex1 double precision DEFAULT 0,
    moy_f_ex1 double precision DEFAULT 0,
    moy_r_ex1 double precision DEFAULT 0,
    moy_c_ex2 double precision DEFAULT 0,
    moy_f_ex2 double precision DEFAULT 0,
    moy_r_ex2 double precision DEFAULT 0,
    nb_mes_rt smallint DEFAULT 0,
    nb_mes_r smallint DEFAULT 0,
    moy_c_cn double precision DEFAULT 0,
    moy_r_cn double precision DEFAULT 0,
    conf_eu character varying(1),
    nb_mes_hcn smallint DEFAULT 0,
    conf character varying(1),
    nb_mes_r_eu smallint DEFAULT 0,
    nb_mes_c smallint DEFAULT 0,
    nb_tol smallint DEFAULT 0,
    nb_tol_eu smallint DEFAULT 0,
    nb_mes_d smallint DEFAULT 0,
    nb_mes_d_eu smallint DEFAULT 0,
    nb_mes_rh smallint DEFAULT 0,
    nb_mes_rh_eu smallint DEFAULT 0,
    conf_mb character varying(1),
    moy_f_t_e double precision DEFAULT 0,
    moy_f_t_in double precision DEFAULT 0,
    qte_ms_a double precision DEFAULT 0,
    qte_ms_c double precision DEFAULT 0,
    qte_ms_d double precision DEFAULT 0,
    qte_ms_e double precision DEFAULT 0,
    qte_ms_i double precision DEFAULT 0,
    qte_ms_p double precision DEFAULT 0,
    qte_ms_prod double precision DEFAULT 0,
    qte_ms_s double precision DEFAULT 0,
    qte_ms_t double precision DEFAULT 0,
    qte_reactif double precision DEFAULT 0,
    qte_sprod double precision DEFAULT 0,
    qte_mat_ext double precision DEFAULT 0,
    qte_ms_c1 double precision DEFAULT 0,
    qte_ms_c2 double precision DEFAULT 0,
    qte_ms_mh double precision DEFAULT 0,
    qte_ms_sh double precision DEFAULT 0,
    qte_ms_utsp double precision DEFAULT 0,
    qte_ms_vi double precision DEFAULT 0,
    qte_ms_ef double precision DEFAULT 0,
    CONSTRAINT pk_t_result_a PRIMARY KEY (code_ouvr, type_ouvrage_loc, type_ouvrage, annee, code_param, finalite1)
);

-- T_RESULT_J
DROP TABLE IF EXISTS t_result_j CASCADE;
CREATE TABLE t_result_j (
    code_ouvr character varying(12) NOT NULL,
    type_ouvrage_loc character varying(1) NOT NULL DEFAULT '3',
    type_ouvrage character varying(5) NOT NULL DEFAULT 'STEP',
    date_mesure timestamp without time zone NOT NULL,
    code_param character varying(5) NOT NULL,
    concentration double precision DEFAULT 0,
    rendement double precision DEFAULT 0,
    conform character varying(1) DEFAULT 'S',
    conform_eu character varying(1) DEFAULT 'S',
    flux_sortie double precision DEFAULT 0,
    debit_sortie double precision DEFAULT 0,
    condition_normale character varying(1) DEFAULT 'O',
    sup_redh character varying(1) DEFAULT 'S',
    sup_max_c character varying(1) DEFAULT 'S',
    et_ou_1 character varying(2) DEFAULT 'Ou',
    inf_min_r character varying(1) DEFAULT 'S',
    et_ou_2 character varying(2) DEFAULT 'Ou',
    sup_max_f character varying(1) DEFAULT 'S',
    sup_redh_eu character varying(1) DEFAULT 'S',
    sup_max_c_eu character varying(1) DEFAULT 'S',
    inf_min_r_eu character varying(1) DEFAULT 'S',
    fa3 double precision DEFAULT 0,
    concentration_r double precision DEFAULT 0,
    rendement_r double precision DEFAULT 0,
    flux_total double precision DEFAULT 0,
    debit_total double precision DEFAULT 0,
    flux_entree double precision DEFAULT 0,
    flux_total_entree double precision DEFAULT 0,
    evt_excpt character varying(1) DEFAULT 'N',
    concentration_s double precision DEFAULT 0,
    debit_entree double precision DEFAULT 0,
    debit_sortie_s double precision DEFAULT 0,
    flux_sortie_s double precision DEFAULT 0,
    rendement_s double precision DEFAULT 0,
    code_rem character varying(2),
    da4 double precision DEFAULT 0,
    fa4 double precision DEFAULT 0,
    finalite character varying(2) NOT NULL DEFAULT '1',
    condition_normale_eu character varying(1),
    da3 double precision,
    debit_entreer double precision,
    concentration_eu double precision DEFAULT 0,
    rendement_eu double precision DEFAULT 0,
    flux_sortie_eu double precision DEFAULT 0,
    debit_sortie_eu double precision DEFAULT 0,
    flux_entree_eu double precision DEFAULT 0,
    debit_sortie_s_eu double precision DEFAULT 0,
    flux_sortie_s_eu double precision DEFAULT 0,
    concentration_s_eu double precision DEFAULT 0,
    rendement_s_eu double precision DEFAULT 0,
    debit_entree_eu double precision DEFAULT 0,
    debit_entreer_eu double precision DEFAULT 0,
    da2 double precision DEFAULT 0,
    da5 double precision DEFAULT 0,
    CONSTRAINT pk_t_result_j PRIMARY KEY (code_ouvr, type_ouvrage_loc, type_ouvrage, date_mesure, code_param, finalite)
);

-- T_RESULT_M
DROP TABLE IF EXISTS t_result_m CASCADE;
CREATE TABLE t_result_m (
    code_ouvr character varying(12) NOT NULL,
    type_ouvrage_loc character varying(1) NOT NULL DEFAULT '3',
    type_ouvrage character varying(5) NOT NULL DEFAULT 'STEP',
    mois smallint NOT NULL DEFAULT 0,
    annee smallint NOT NULL DEFAULT 0,
    code_param character varying(5) NOT NULL,
    moy_c double precision DEFAULT 0,
    moy_f double precision DEFAULT 0,
    min_c double precision DEFAULT 0,
    max_c double precision DEFAULT 0,
    min_f double precision DEFAULT 0,
    max_f double precision DEFAULT 0,
    min_f_t double precision DEFAULT 0,
    max_f_t double precision DEFAULT 0,
    moy_f_t double precision DEFAULT 0,
    min_r double precision DEFAULT 0,
    max_r double precision DEFAULT 0,
    moy_r double precision DEFAULT 0,
    min_r_t double precision DEFAULT 0,
    max_r_t double precision DEFAULT 0,
    moy_r_t double precision DEFAULT 0,
    min_c_t double precision DEFAULT 0,
    max_c_t double precision DEFAULT 0,
    moy_c_t double precision DEFAULT 0,
    nbd_c smallint DEFAULT 0,
    nbd_f smallint DEFAULT 0,
    nbd_r smallint DEFAULT 0,
    moy_c_s double precision DEFAULT 0,
    moy_d_s double precision DEFAULT 0,
    moy_f_a3 double precision DEFAULT 0,
    moy_r_s double precision DEFAULT 0,
    CONSTRAINT pk_t_result_m PRIMARY KEY (code_ouvr, type_ouvrage_loc, type_ouvrage, mois, code_param, annee)
);

-- T_RSDE_A
DROP TABLE IF EXISTS t_rsde_a CASCADE;
CREATE TABLE t_rsde_a (
    s_id character varying(12) NOT NULL,
    type_ouvrage character varying(5) NOT NULL,
    type_ouvrage_loc character varying(1) NOT NULL,
    code_param character varying(5) NOT NULL,
    r_type character varying(1),
    subentree character varying(1),
    subsortie character varying(1),
    famille character varying(25),
    annee integer NOT NULL,
    s_cap_eh double precision,
    duretee integer,
    nb_val_e integer,
    nb_val_s integer,
    nqe_ma double precision,
    nqe_ma_f double precision,
    nqe_cma double precision,
    nqe_cma_f double precision,
    flux_gerep double precision,
    flux_gerep_f double precision,
    qmna5 double precision,
    fjta double precision,
    fjta_f double precision,
    cmax_e double precision,
    cmax_s double precision,
    total_flux_e double precision,
    total_flux_s double precision,
    total_debit_s double precision,
    suplq_e character varying(1),
    suplq_s character varying(1),
    max_date_mesure timestamp without time zone,
    max_date_mesure_f timestamp without time zone,
    debit_total_a4 double precision,
    debit_total_a4_f double precision,
    cmp_e double precision,
    cmp_s double precision,
    fma_e double precision,
    fma_s double precision,
    fmj_e double precision,
    fmj_s double precision,
    cmpf_e double precision,
    cmpf_s double precision,
    fmaf_e double precision,
    fmaf_s double precision,
    fmjf_e double precision,
    fmjf_s double precision,
    s_cmp_e character varying(1),
    s_cmp_s character varying(1),
    s_cmax_e character varying(1),
    s_cmax_s character varying(1),
    s_fmj_s character varying(1),
    s_gerep character varying(1),
    s_sub character varying(1),
    p_ds_liste character varying(1),
    s_cmpf_e character varying(1),
    s_cmpf_s character varying(1),
    s_cmaxf_e character varying(1),
    s_cmaxf_s character varying(1),
    s_fmjf_s character varying(1),
    s_gerepf character varying(1),
    significativite_g character varying(1),
    cause character varying(100),
    cfgerepf double precision,
    cmaxf_e double precision,
    cmaxf_s double precision,
    total_debit_f_s double precision,
    total_flux_f_e double precision,
    total_flux_f_s double precision,
    ecart_date character varying(1),
    min_debit_e double precision,
    max_debit_e double precision,
    min_debit_s double precision,
    max_debit_s double precision,
    nb_statut_e integer,
    nb_statut_s integer,
    s_gerep_e character varying(1),
    s_gerepf_e character varying(1),
    min_date_mesure timestamp without time zone,
    min_date_mesure_f timestamp without time zone,
    suplqatt_e character varying(1),
    suplqatt_s character varying(1),
    code_rem_e character varying(2),
    code_rem_s character varying(2),
    code_rem_ef character varying(2),
    code_rem_sf character varying(2),
    total_debit_e double precision,
    total_debit_f_e double precision,
    CONSTRAINT pk_t_rsde_a PRIMARY KEY (s_id, type_ouvrage, type_ouvrage_loc, annee, code_param)
);

-- T_RSDE_J
DROP TABLE IF EXISTS t_rsde_j CASCADE;
CREATE TABLE t_rsde_j (
    s_id character varying(12) NOT NULL,
    type_ouvrage character varying(5) NOT NULL,
    type_ouvrage_loc character varying(1) NOT NULL,
    date_mesure timestamp without time zone NOT NULL,
    code_param character varying(5) NOT NULL,
    coef_flux double precision,
    famille character varying(25),
    unite character varying(100),
    concentration_e double precision,
    concentration_s double precision,
    lqana_e double precision,
    lqana_s double precision,
    debit_e double precision,
    debit_s double precision,
    cr_e double precision,
    cr_s double precision,
    flux_e double precision,
    flux_s double precision,
    crf_e double precision,
    crf_s double precision,
    fluxf_e double precision,
    fluxf_s double precision,
    statut_e character varying(1),
    statut_s character varying(1),
    cr_e_max double precision,
    cr_s_max double precision,
    code_rem_e character varying(2),
    code_rem_s character varying(2),
    CONSTRAINT pk_t_rsde_j PRIMARY KEY (s_id, type_ouvrage, type_ouvrage_loc, date_mesure, code_param)
);

-- T_SOUS_PRODUITS
DROP TABLE IF EXISTS t_sous_produits CASCADE;
CREATE TABLE t_sous_produits (
    code_connexion integer NOT NULL DEFAULT 0,
    code_param character varying(5) NOT NULL,
    date_debut timestamp without time zone NOT NULL,
    date_fin timestamp without time zone,
    val_caract double precision DEFAULT 0,
    etat character varying(1) DEFAULT '1',
    proportion double precision DEFAULT 0,
    saisie character varying(1) DEFAULT 'O',
    periode character varying(3) NOT NULL DEFAULT '1',
    CONSTRAINT pk_t_sous_produits PRIMARY KEY (code_connexion, code_param, date_debut, periode)
);

-- T_STEP
DROP INDEX IF EXISTS idx_t_step_sy_sandre CASCADE;
DROP TABLE IF EXISTS t_step CASCADE;
CREATE TABLE t_step (
    s_id character varying(12) NOT NULL,
    s_type character varying(5) NOT NULL DEFAULT 'STEP',
    s_nom character varying(60),
    s_c_insee character varying(5),
    s_x double precision,
    s_y double precision,
    s_projection character varying(2) DEFAULT '05',
    s_plan character varying(60),
    s_plan2 character varying(60),
    s_date_m_e_s timestamp without time zone,
    s_date_m_h_s timestamp without time zone,
    s_commentaire text,
    s_lieu_dit character varying(50),
    s_code_intervenant_mo integer DEFAULT 0,
    s_code_intervenant_ex integer,
    s_cap_eh integer DEFAULT 0,
    s_nature character varying(1) DEFAULT '1',
    s_code_instruct integer DEFAULT 0,
    s_nom_agglo character varying(60),
    s_code_agence integer DEFAULT 0,
    s_code_satese integer DEFAULT 0,
    date_debut timestamp without time zone,
    date_fin timestamp without time zone,
    b_q_stock integer DEFAULT 0,
    b_d_stock double precision DEFAULT 0,
    b_v_autor integer DEFAULT 0,
    b_t_ma double precision DEFAULT 0,
    s_code_agglo character varying(12),
    s_code_labo integer DEFAULT 0,
    s_code_labo2 integer DEFAULT 0,
    sy_libelle character varying(60),
    sy_sandre character varying(12),
    s_pref_fract character varying(1) DEFAULT 'B',
    s_calc_conf character varying(1),
    s_calc_val character varying(1),
    s_a2 character varying(1),
    s_code_prelev integer,
    CONSTRAINT pk_t_step PRIMARY KEY (s_id, s_type)
);
CREATE INDEX idx_t_step_sy_sandre ON t_step USING btree (sy_sandre);

-- T_SYNTHESE_ANNUELLE
DROP TABLE IF EXISTS t_synthese_annuelle CASCADE;
CREATE TABLE t_synthese_annuelle (
    s_id character varying(12) NOT NULL,
    annee smallint NOT NULL DEFAULT 0,
    rapport character varying(3),
    mesures_completes character varying(3) DEFAULT 'N',
    mesures_validees character varying(50),
    CONSTRAINT pk_t_synthese_annuelle PRIMARY KEY (s_id, annee)
);

-- T_EVT_PTM
DROP TABLE IF EXISTS t_evt_ptm CASCADE;
CREATE TABLE t_evt_ptm (
    code_ptm integer NOT NULL DEFAULT 0,
    date_ev timestamp without time zone NOT NULL,
    type_ev character varying(2) NOT NULL,
    com_ev text,
    finalite character varying(2) NOT NULL DEFAULT '1',
    declass_evt character varying(1),
    CONSTRAINT pk_t_evt_ptm PRIMARY KEY (code_ptm, date_ev, type_ev, finalite)
);

-- T_REUT
DROP TABLE IF EXISTS t_reut CASCADE;
CREATE TABLE t_reut (
    s_id character varying(12) NOT NULL,
    type_ouvrage character varying(5) NOT NULL,
    type_ouvrage_loc character varying(1) NOT NULL,
    type_reut character varying(4) NOT NULL,
    annee smallint NOT NULL DEFAULT 0,
    valeur_reut double precision DEFAULT 0,
    CONSTRAINT pk_t_reut PRIMARY KEY (s_id, type_ouvrage, type_ouvrage_loc, type_reut, annee)
);

-- P_EVT_PTM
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

-- P_REUT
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

-- P_DO
DROP TABLE IF EXISTS p_do;
CREATE TABLE p_do (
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

-- P_CONCA3N1
DROP TABLE IF EXISTS p_conca3n1;
CREATE TABLE p_conca3n1 (
    nom_poste character varying(50) NOT NULL,
    conc double precision DEFAULT 0,
    annee smallint NOT NULL DEFAULT 0,
    CONSTRAINT pk_p_conca3n1 PRIMARY KEY (nom_poste, annee)
);

-- P_DO_AN
DROP TABLE IF EXISTS p_do_an;
CREATE TABLE p_do_an (
    nom_poste character varying(50) NOT NULL,
    code_do integer NOT NULL DEFAULT 0,
    annee smallint NOT NULL DEFAULT 0,
    nb_vol double precision,
    total_vol double precision,
    CONSTRAINT pk_p_do_an PRIMARY KEY (nom_poste, code_do, annee)
);

-- T_RECALCUL_DU
DROP TABLE IF EXISTS t_recalcul_du CASCADE;
CREATE TABLE t_recalcul_du (
    s_id character varying(12) NOT NULL,
    date_debut timestamp without time zone NOT NULL,
    date_fin timestamp without time zone NOT NULL,
    calc_pt_step character varying(1) NOT NULL DEFAULT 'N',
    calc_pt_res character varying(1) NOT NULL DEFAULT 'N',
    nom_poste character varying(50),
    date_maj timestamp without time zone,
    generation character varying(36) NOT NULL,
    CONSTRAINT pk_t_recalcul_du PRIMARY KEY (s_id)
);
