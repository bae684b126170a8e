-- L_PARAM_AS7: Methods 1537, 1287 and 1359.
-- Run statement by statement in autocommit: a failing statement is reported
-- and the next one runs. Every reference row is deleted before it is
-- inserted, so the script can run again over what an earlier run left.

DELETE FROM L_METHODES_ANAL WHERE (CdMethode = '1359');
DELETE FROM L_METHODES_ANAL WHERE (CdMethode = '1287');
DELETE FROM L_METHODES_ANAL WHERE (CdMethode = '1537');
INSERT INTO L_METHODES_ANAL (AuteurMethode,CdMethode,DateCreationMethode,DateMajMethode,LbLongMethode,NomIntMethode,NomMethode,StMethode) VALUES (NULL,'1537',TO_DATE('10/04/2024','DD/MM/YYYY'),TO_DATE('10/04/2024','DD/MM/YYYY'),'NF EN ISO 17294-2 Oct2023','Method 1537','Qualité de l''eau - Application de la spectrométrie de masse avec plasma à couplage inductif (ICP-MS) - Partie 2 : dosage des éléments sélectionnés y compris les isotopes d''uranium ( NF EN ISO 17294-2 octobre 2023 - T90-164)','Validé');
INSERT INTO L_METHODES_ANAL (AuteurMethode,CdMethode,DateCreationMethode,DateMajMethode,LbLongMethode,NomIntMethode,NomMethode,StMethode) VALUES (NULL,'1287',TO_DATE('19/02/2021','DD/MM/YYYY'),TO_DATE('21/04/2021','DD/MM/YYYY'),'ELL-GC-HRMS (IE)','Method 1287','ELL-GC-HRMS (IE)','Validé');
INSERT INTO L_METHODES_ANAL (AuteurMethode,CdMethode,DateCreationMethode,DateMajMethode,LbLongMethode,NomIntMethode,NomMethode,StMethode) VALUES (NULL,'1359',TO_DATE('01/03/2021','DD/MM/YYYY'),TO_DATE('21/04/2021','DD/MM/YYYY'),'PFE-GC-HRMS (IE)','Method 1359','PFE-GC-HRMS (IE)','Validé');
